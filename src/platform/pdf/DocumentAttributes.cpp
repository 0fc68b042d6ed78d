// The document information dictionary (/Info) as a map of text entries, and the version.

#include <vector>

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"

namespace pdf {

namespace {

pdf_obj* infoDictionary(fz_context* ctx, pdf_document* doc) {
  pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
  return pdf_is_dict(ctx, info) ? info : nullptr;
}

// fz_set_metadata throws without /Info; make one, as an indirect object like every writer does.
pdf_obj* ensureInfoDictionary(fz_context* ctx, pdf_document* doc) {
  if (pdf_obj* info = infoDictionary(ctx, doc)) return info;
  pdf_obj* info = pdf_add_new_dict(ctx, doc, 8);
  pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), info);
  return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
}

}  // namespace

Document::Version Document::version() const {
  // MuPDF keeps ten times the number (17 for 1.7); the catalog's /Version is readable while locked too.
  const int tenfold = mupdf::guarded([&](fz_context* ctx) { return pdf_version(ctx, pdf_); });
  return {tenfold / 10, tenfold % 10};
}

std::map<std::string, std::string> Document::attributes() const {
  std::map<std::string, std::string> result;
  if (locked_) return result;
  pdf_obj* info = mupdf::guarded([&](fz_context* ctx) { return infoDictionary(ctx, pdf_); });
  if (!info) return result;
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_len(ctx, info); });
  for (int i = 0; i < count; ++i) {
    struct Entry {
      const char* key;
      const char* text;
    };
    const Entry entry = mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* value = pdf_dict_get_val(ctx, info, i);
      if (!pdf_is_string(ctx, value)) return Entry{nullptr, nullptr};
      return Entry{pdf_to_name(ctx, pdf_dict_get_key(ctx, info, i)), pdf_to_text_string(ctx, value)};
    });
    if (entry.key && entry.text) result.emplace(entry.key, entry.text);
  }
  return result;
}

void Document::setAttributes(const std::map<std::string, std::string>& attributes) {
  if (locked_) throw std::logic_error("a locked document has no readable attributes");
  pdf_obj* info = mupdf::guarded([&](fz_context* ctx) { return ensureInfoDictionary(ctx, pdf_); });

  // Text entries that the new map leaves out go; other kinds of entries stay.
  std::vector<std::string> stale;
  for (const auto& [key, value] : this->attributes())
    if (!attributes.contains(key)) stale.push_back(key);
  for (const std::string& key : stale)
    mupdf::guarded([&](fz_context* ctx) { pdf_dict_dels(ctx, info, key.c_str()); });

  const auto current = this->attributes();
  for (const auto& attribute : attributes) {
    const std::string& key = attribute.first;
    const std::string& value = attribute.second;
    const auto existing = current.find(key);
    if (existing != current.end() && existing->second == value) continue;  // leave the object unchanged
    mupdf::guarded([&](fz_context* ctx) {
      pdf_dict_puts_drop(ctx, info, key.c_str(), pdf_new_text_string(ctx, value.c_str()));
    });
  }
}

}  // namespace pdf
