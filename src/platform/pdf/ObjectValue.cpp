/*
 * Converts between MuPDF objects and a plain tree of values, in both directions. For reading,
 * probe() resolves a reference and reports the kind with its scalar or length, and read() builds
 * the value from that, calling itself for the elements of containers. For writing, makeObject()
 * picks a Maker overload by the alternative held and calls itself for nested values. Text from
 * MuPDF is borrowed, so it is copied into strings as soon as it arrives.
 */
#include "platform/pdf/ObjectValue.h"

#include <utility>

#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"

namespace pdf {

namespace {

constexpr int kMaxDepth = core::limits::kMaxTreeDepth;

enum class Kind { null, boolean, integer, real, name, string, array, dictionary };

// Plain fields without destructors, so a MuPDF error, which leaves by longjmp, skips no cleanup
// while they are being filled; strings are built from them outside the guarded call.
struct Probe {
  Kind kind = Kind::null;
  std::int64_t integer = 0;
  double real = 0;
  const char* text = nullptr;  // borrowed from the object
  int length = 0;              // array or dictionary length
};

Probe probe(pdf_obj* object) {
  return mupdf::guarded([&](fz_context* ctx) {
    Probe p;
    // Resolved once, so that the kind and the length describe the same object. Whatever matches no
    // test below stays null.
    pdf_obj* o = pdf_resolve_indirect_chain(ctx, object);
    if (pdf_is_bool(ctx, o)) {
      p.kind = Kind::boolean;
      p.integer = pdf_to_bool(ctx, o);
    } else if (pdf_is_int(ctx, o)) {
      p.kind = Kind::integer;
      p.integer = pdf_to_int64(ctx, o);
    } else if (pdf_is_real(ctx, o)) {
      p.kind = Kind::real;
      p.real = pdf_to_real(ctx, o);
    } else if (pdf_is_name(ctx, o)) {
      p.kind = Kind::name;
      p.text = pdf_to_name(ctx, o);
    } else if (pdf_is_string(ctx, o)) {
      p.kind = Kind::string;
      p.text = pdf_to_text_string(ctx, o);
    } else if (pdf_is_array(ctx, o)) {
      p.kind = Kind::array;
      p.length = pdf_array_len(ctx, o);
    } else if (pdf_is_dict(ctx, o)) {
      p.kind = Kind::dictionary;
      p.length = pdf_dict_len(ctx, o);
    }
    return p;
  });
}

ObjectValue read(pdf_obj* object, int depth) {
  // The depth limit also ends reference cycles, such as a /Parent entry leading back up. A
  // container exactly at the limit keeps its length, with null children.
  if (!object || depth > kMaxDepth) return {};
  const Probe p = probe(object);
  switch (p.kind) {
    case Kind::null:
      return {};
    case Kind::boolean:
      // The comparison yields a bool and so selects the bool alternative; p.integer by itself
      // would be stored as an integer.
      return {p.integer != 0};
    case Kind::integer:
      return {p.integer};
    case Kind::real:
      return {p.real};
    case Kind::name:
      // The separate type keeps the name /Off distinct from the string (Off).
      return {PdfName{p.text ? p.text : ""}};
    case Kind::string:
      return {std::string(p.text ? p.text : "")};
    case Kind::array: {
      ObjectArray items;
      items.reserve(p.length);
      for (int i = 0; i < p.length; ++i) {
        // `object` may still be a reference, so it is resolved again to reach the array whose
        // length was taken.
        pdf_obj* item = mupdf::guarded(
            [&](fz_context* ctx) { return pdf_array_get(ctx, pdf_resolve_indirect_chain(ctx, object), i); });
        // Null elements are kept, so indexes match those of the PDF array.
        items.push_back(read(item, depth + 1));
      }
      return {std::move(items)};
    }
    case Kind::dictionary: {
      ObjectDictionary entries;
      entries.reserve(p.length);
      for (int i = 0; i < p.length; ++i) {
        struct Entry {
          const char* key;
          pdf_obj* value;
        };
        const Entry entry = mupdf::guarded([&](fz_context* ctx) {
          pdf_obj* dict = pdf_resolve_indirect_chain(ctx, object);
          return Entry{pdf_to_name(ctx, pdf_dict_get_key(ctx, dict, i)), pdf_dict_get_val(ctx, dict, i)};
        });
        entries.push_back({entry.key ? entry.key : "", read(entry.value, depth + 1)});
      }
      return {std::move(entries)};
    }
  }
  return {};
}

}  // namespace

ObjectValue readObjectValue(pdf_obj* object) { return read(object, 0); }

// Every result is an owned handle, and containers take their own references to their elements.
mupdf::PdfObjRef makeObject(pdf_document* document, const ObjectValue& value) {
  struct Maker {
    pdf_document* doc;
    // PDF_NULL, like PDF_TRUE and PDF_FALSE, is a constant that MuPDF does not count references
    // for, so it can be adopted without a keep.
    mupdf::PdfObjRef operator()(std::monostate) const { return mupdf::PdfObjRef::adopt(PDF_NULL); }
    mupdf::PdfObjRef operator()(bool b) const { return mupdf::PdfObjRef::adopt(b ? PDF_TRUE : PDF_FALSE); }
    mupdf::PdfObjRef operator()(std::int64_t i) const {
      return mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_int(ctx, i); }));
    }
    // MuPDF stores reals as float: 0.1 is rounded to the nearest float, while a real that came
    // from readObjectValue() goes back unchanged.
    mupdf::PdfObjRef operator()(double r) const {
      return mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return pdf_new_real(ctx, static_cast<float>(r)); }));
    }
    mupdf::PdfObjRef operator()(const PdfName& name) const {
      return mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return pdf_new_name(ctx, name.text.c_str()); }));
    }
    mupdf::PdfObjRef operator()(const std::string& text) const {
      return mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return pdf_new_text_string(ctx, text.c_str()); }));
    }
    mupdf::PdfObjRef operator()(const ObjectArray& items) const {
      const int count = static_cast<int>(items.size());
      // Held by a handle before any element is made, so an error in a nested value releases the
      // partial array.
      auto array =
          mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_array(ctx, doc, count); }));
      for (const auto& item : items) {
        auto element = makeObject(doc, item);
        mupdf::guarded([&](fz_context* ctx) { pdf_array_push(ctx, array.get(), element.get()); });
      }
      return array;
    }
    mupdf::PdfObjRef operator()(const ObjectDictionary& entries) const {
      const int count = static_cast<int>(entries.size());
      auto dict =
          mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_dict(ctx, doc, count); }));
      for (const ObjectEntry& entry : entries) {
        auto element = makeObject(doc, entry.value);
        // A repeated key replaces the earlier one: entries A=1 and A=2 give a dictionary with /A 2
        // only.
        mupdf::guarded([&](fz_context* ctx) { pdf_dict_puts(ctx, dict.get(), entry.key.c_str(), element.get()); });
      }
      return dict;
    }
  };
  return std::visit(Maker{document}, value.value);
}

}  // namespace pdf
