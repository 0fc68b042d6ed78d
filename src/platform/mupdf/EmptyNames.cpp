/*
 * Searches the objects a write would emit for an empty name, stopping at the first one found. A
 * full write loads each object in use by number, while an incremental one walks the entries of the
 * incremental sections and looks at objects already in memory. Both hand each object to the same
 * recursive search of arrays and dictionaries.
 */
#include "platform/mupdf/EmptyNames.h"

#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"

namespace mupdf {
namespace {

bool isEmptyName(fz_context* ctx, pdf_obj* object) {
  // MuPDF's type tests look through references, so a reference to an empty name is ruled out
  // explicitly: it is written as a number, not as a name.
  return pdf_is_name(ctx, object) && !pdf_is_indirect(ctx, object) && pdf_to_name(ctx, object)[0] == '\0';
}

// References are not followed: every object the write emits is looked at on its own.
bool holdsEmptyName(fz_context* ctx, pdf_obj* object, int depth) {
  // Nesting deeper than the limit is not searched, which bounds the recursion on the C stack.
  if (!object || pdf_is_indirect(ctx, object) || depth > core::limits::kMaxTreeDepth) return false;
  if (isEmptyName(ctx, object)) return true;
  if (pdf_is_array(ctx, object)) {
    for (int i = 0, n = pdf_array_len(ctx, object); i < n; ++i)
      if (holdsEmptyName(ctx, pdf_array_get(ctx, object, i), depth + 1)) return true;
  } else if (pdf_is_dict(ctx, object)) {
    for (int i = 0, n = pdf_dict_len(ctx, object); i < n; ++i)
      if (isEmptyName(ctx, pdf_dict_get_key(ctx, object, i)) || holdsEmptyName(ctx, pdf_dict_get_val(ctx, object, i), depth + 1))
        return true;
  }
  return false;
}

bool objectHoldsEmptyName(pdf_document* doc, int number) {
  pdf_obj* object = nullptr;
  try {
    object = guarded([&](fz_context* ctx) { return pdf_load_object(ctx, doc, number); });
  } catch (const Error&) {
    return false;  // an object that cannot be read is not written as one either
  }
  bool holds = false;
  try {
    holds = guarded([&](fz_context* ctx) { return holdsEmptyName(ctx, object, 0); });
  } catch (const Error&) {
  }
  // Dropped in a call of its own, so the reference is given back even when the search above failed
  // and left the answer at false.
  guarded([&](fz_context* ctx) { pdf_drop_obj(ctx, object); });
  return holds;
}

}  // namespace

bool writesEmptyName(pdf_document* doc, bool incremental) {
  if (!incremental) {
    const int length = guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, doc); });
    // Object 0 heads the free list and is never a real object; a length of 5 means numbers 1 to 4
    // are checked.
    for (int number = 1; number < length; ++number) {
      const char type = guarded([&](fz_context* ctx) {
        const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, number);
        return entry ? entry->type : '\0';
      });
      // Type n is an object stored directly in the file, o one inside an object stream; free
      // entries are passed over.
      if ((type == 'n' || type == 'o') && objectHoldsEmptyName(doc, number)) return true;
    }
    return false;
  }
  return guarded([&](fz_context* ctx) {
    for (int s = 0; s < doc->num_incremental_sections; ++s) {
      for (const pdf_xref_subsec* sub = doc->xref_sections[s].subsec; sub; sub = sub->next) {
        for (int i = 0; i < sub->len; ++i) {
          const pdf_xref_entry& entry = sub->table[i];
          if (entry.type == 'n' && entry.obj && holdsEmptyName(ctx, entry.obj, 0)) return true;
        }
      }
    }
    return false;
  });
}

}  // namespace mupdf
