#include "platform/pdf/IncrementalUpdate.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/InputLimits.h"
#include "platform/core/Log.h"
#include "platform/mupdf/DocumentBytes.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "platform/pdf/ObjectCopier.h"
#include "platform/pdf/OpenBytes.h"

namespace pdf {

namespace {

mupdf::DocumentRef openOriginal(core::ByteView original, const std::string& password) {
  auto document = openPdfWithPassword(original, password);
  pdf_document* doc = pdfOf(document);
  mupdf::guarded([&](fz_context* ctx) {
    if (!pdf_can_be_saved_incrementally(ctx, doc))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the original was repaired and cannot take an incremental update");
  });
  return document;
}

// The objects edits touched: those an incremental section of the live document holds, in ascending order.
// No incremental section means no edit. pdf_xref_is_incremental cannot tell: without such a section it asks
// the file's own newest section, which holds objects nobody touched (object streams among them) and, when it
// is short or split into subsections, reads past the end of its table and answers at random.
std::vector<int> editedObjects(pdf_document* live) {
  const int length = mupdf::guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, live); });
  std::vector<char> edited(length, 0);
  for (int s = 0; s < live->num_incremental_sections; ++s) {
    for (const pdf_xref_subsec* sub = live->xref_sections[s].subsec; sub; sub = sub->next) {
      for (int i = 0; i < sub->len; ++i) {
        const int number = sub->start + i;
        if (number > 0 && number < length && sub->table[i].type) edited[number] = 1;
      }
    }
  }
  std::vector<int> numbers;
  for (int number = 1; number < length; ++number)
    if (edited[number]) numbers.push_back(number);
  return numbers;
}

// The objects the original keeps in each of its object streams, by stream number (newest entries only,
// the ones readers go by). Read before anything is copied into `original`.
std::map<int, std::vector<int>> objectStreamMembers(pdf_document* original) {
  const int length = mupdf::guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, original); });
  std::vector<int> streamOf(length, 0);
  int* stream = streamOf.data();
  mupdf::guarded([&](fz_context* ctx) {
    for (int number = 1; number < length; ++number) {
      const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, original, number);
      // The stream must be an object of this file; a number past it is a damaged row, read as no stream.
      if (entry && entry->type == 'o' && entry->ofs > 0 && entry->ofs < length) stream[number] = static_cast<int>(entry->ofs);
    }
  });
  std::map<int, std::vector<int>> members;
  for (int number = 1; number < length; ++number)
    if (streamOf[number] > 0) members[streamOf[number]].push_back(number);
  return members;
}

// Which of the objects made since opening the update still needs: those that an object it writes anyway (an
// edited one of the original) or the trailer leads to. The others were replaced on the way (the appearance
// of a text box before it was moved or typed into again, a font's parts before it was cut) and would only
// make the file larger. Objects of the original cannot lead to new ones unless they were edited.
class NewObjectsInUse {
 public:
  NewObjectsInUse(pdf_document* live, int originalLength)
      : live_(live), originalLength_(originalLength),
        used_(static_cast<std::size_t>(std::max(0, mupdf::guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, live); }))), false) {}

  void walkFrom(const std::vector<int>& edited) {
    for (const int number : edited)
      if (number < originalLength_) walkObject(number);
    for (pdf_obj* key : {PDF_NAME(Info), PDF_NAME(Root)})
      reach(mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, live_), key); }), 0);
    while (!pending_.empty()) {
      const int number = pending_.back();
      pending_.pop_back();
      walkObject(number);
    }
  }

  bool needed(int number) const {
    return number < originalLength_ || (static_cast<std::size_t>(number) < used_.size() && used_[number]);
  }

 private:
  void walkObject(int number) {
    pdf_obj* object = nullptr;
    try {
      object = mupdf::guarded([&](fz_context* ctx) { return pdf_load_object(ctx, live_, number); });
    } catch (const mupdf::Error&) {
      return;  // written as the copier finds it
    }
    const auto held = mupdf::PdfObjRef::adopt(object);
    walkValue(object, 0);
  }

  // A new object met through a reference is walked in turn; dictionaries and arrays are walked inside.
  void reach(pdf_obj* value, int depth) {
    if (!value || depth > core::limits::kMaxDirectObjectDepth) return;
    struct Kind {
      int number;
      bool container;
    };
    const Kind kind = mupdf::guarded([&](fz_context* ctx) {
      if (pdf_is_indirect(ctx, value)) return Kind{pdf_to_num(ctx, value), false};
      return Kind{0, pdf_is_dict(ctx, value) || pdf_is_array(ctx, value)};
    });
    if (kind.number > 0) {
      if (kind.number < originalLength_ || static_cast<std::size_t>(kind.number) >= used_.size()) return;
      if (!used_[kind.number]) {
        used_[kind.number] = true;
        pending_.push_back(kind.number);
      }
      return;
    }
    if (kind.container) walkValue(value, depth + 1);
  }

  void walkValue(pdf_obj* value, int depth) {
    const int count = mupdf::guarded([&](fz_context* ctx) {
      return pdf_is_dict(ctx, value) ? pdf_dict_len(ctx, value) : pdf_array_len(ctx, value);
    });
    for (int i = 0; i < count; ++i) {
      pdf_obj* child = mupdf::guarded([&](fz_context* ctx) {
        return pdf_is_dict(ctx, value) ? pdf_dict_get_val(ctx, value, i) : pdf_array_get(ctx, value, i);
      });
      reach(child, depth);
    }
  }

  pdf_document* live_;
  int originalLength_;
  std::vector<bool> used_;
  std::vector<int> pending_;
};

// Puts an object of the original into the update unchanged; one that cannot be read goes in as null.
void rewriteAsItIs(pdf_document* doc, int number) {
  try {
    mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* object = pdf_load_object(ctx, doc, number);
      fz_try(ctx) pdf_update_object(ctx, doc, number, object);
      fz_always(ctx) pdf_drop_obj(ctx, object);
      fz_catch(ctx) fz_rethrow(ctx);
    });
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "object %d written as null: %s", number, error.what());
    mupdf::guarded([&](fz_context* ctx) { pdf_update_object(ctx, doc, number, PDF_NULL); });
  }
}

bool isFree(fz_context* ctx, pdf_document* doc, int number) {
  const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, number);
  return !entry || entry->type == 0 || entry->type == 'f';
}

// The trailer entries an edit can change: a new /Info, or a new catalogue.
void copyTrailerEntries(ObjectCopier& copier, pdf_document* live, pdf_document* fresh) {
  for (pdf_obj* key : {PDF_NAME(Info), PDF_NAME(Root)}) {
    pdf_obj* value = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, live), key); });
    if (!value) continue;
    auto copied = copier.copy(value);
    pdf_obj* item = copied.get();
    if (item) mupdf::guarded([&](fz_context* ctx) { pdf_dict_put(ctx, pdf_trailer(ctx, fresh), key, item); });
  }
}

void hashObject(fz_context* ctx, fz_md5* md5, pdf_obj* object) {
  std::size_t length = 0;
  char* text = pdf_sprint_obj(ctx, nullptr, 0, &length, object, 1, 1);
  fz_md5_update(md5, reinterpret_cast<const unsigned char*>(text), length);
  fz_free(ctx, text);
}

// MuPDF draws the second /ID of an update at random. This one is a digest of the update (its objects and
// its trailer, which holds the original's /ID and size), so the same edits of the same file always give
// the same bytes. A file without /ID gets none, as with MuPDF.
void setUpdateIdentity(pdf_document* doc, std::size_t originalSize) {
  const std::vector<int> updated = editedObjects(doc);
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* trailer = pdf_trailer(ctx, doc);
    pdf_obj* identity = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
    if (pdf_array_len(ctx, identity) < 2) return;
    fz_md5 md5;
    fz_md5_init(&md5);
    fz_md5_update_int64(&md5, static_cast<int64_t>(originalSize));
    hashObject(ctx, &md5, trailer);
    for (const int number : updated) {
      const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, number);
      fz_md5_update_int64(&md5, number);
      fz_md5_update_int64(&md5, entry->type);
      if (entry->obj) hashObject(ctx, &md5, entry->obj);
      if (entry->stm_buf) fz_md5_update(&md5, entry->stm_buf->data, entry->stm_buf->len);
    }
    unsigned char digest[16];
    fz_md5_final(&md5, digest);
    pdf_array_put_drop(ctx, identity, 1, pdf_new_string(ctx, reinterpret_cast<const char*>(digest), sizeof digest));
  });
}

}  // namespace

core::Bytes writeIncrementalUpdate(pdf_document* live, core::ByteView original, const std::string& password) {
  auto freshDocument = openOriginal(original, password);
  pdf_document* fresh = pdfOf(freshDocument);
  const std::vector<int> edited = editedObjects(live);
  if (edited.empty()) return core::Bytes(original.begin(), original.end());
  NewObjectsInUse inUse(live, mupdf::guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, fresh); }));
  inUse.walkFrom(edited);

  // MuPDF writes an object stream of the update as a free entry, so an edit that replaces or frees one of
  // the original's object streams would leave the objects still stored in it pointing at nothing: those
  // go into the update too, whole and as the original has them. Done first, while the stream is still there.
  const auto members = objectStreamMembers(fresh);
  for (const int number : edited) {
    const auto stream = members.find(number);
    if (stream == members.end()) continue;
    for (const int member : stream->second)
      if (!std::binary_search(edited.begin(), edited.end(), member)) rewriteAsItIs(fresh, member);
  }

  // Numbered as the live document numbers them, up to the last object the update writes.
  int last = 0;
  for (const int number : edited)
    if (inUse.needed(number)) last = number;
  mupdf::guarded([&](fz_context* ctx) {
    while (pdf_xref_len(ctx, fresh) <= last) pdf_create_object(ctx, fresh);
  });
  ObjectCopier copier(live, fresh, ObjectCopier::Numbering::mirror);
  for (const int number : edited) {
    if (number > last) break;
    // An object nothing uses goes the way of a deleted one: the update does not list it.
    if (!inUse.needed(number) || mupdf::guarded([&](fz_context* ctx) { return isFree(ctx, live, number); }))
      mupdf::guarded([&](fz_context* ctx) { pdf_delete_object(ctx, fresh, number); });
    else
      copier.copyObject(number, number);
  }
  copyTrailerEntries(copier, live, fresh);
  setUpdateIdentity(fresh, original.size());

  pdf_write_options options = pdf_default_write_options;
  options.do_incremental = 1;
  options.do_encrypt = PDF_ENCRYPT_KEEP;
  options.dont_regenerate_id = 1;
  return mupdf::writeDocumentBytes(fresh, options, original);
}

}  // namespace pdf
