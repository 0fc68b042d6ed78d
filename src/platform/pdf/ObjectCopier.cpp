/*
 * Copies PDF values from a source to a target document, recursing through direct values and
 * keeping a work list for indirect objects. copy() hands the value to copyDirect(), which asks
 * referenceTo() for each reference it meets; when grafting, that reserves a target number, notes
 * it in numbers_ and queues the source number in pending_. copyPendingObjects() then fills the
 * reserved numbers through copyObject(), which may queue more, until the list is empty. Redirects
 * and the kids filter take effect only for references met after they are set.
 */
#include "platform/pdf/ObjectCopier.h"

#include "platform/core/InputLimits.h"
#include "platform/core/Log.h"
#include "platform/mupdf/Guard.h"

namespace pdf {

namespace {

using core::limits::kMaxDirectObjectDepth;

enum class Kind { primitive, reference, array, dictionary };

// The reference test has to come first: MuPDF's array and dictionary tests look through a
// reference, so a reference to an array would otherwise be copied inline as an array. A null
// pointer counts as primitive.
Kind kindOf(pdf_obj* value) {
  return mupdf::guarded([&](fz_context* ctx) {
    if (pdf_is_indirect(ctx, value)) return Kind::reference;
    if (pdf_is_array(ctx, value)) return Kind::array;
    if (pdf_is_dict(ctx, value)) return Kind::dictionary;
    return Kind::primitive;
  });
}

bool isPageTreeNode(fz_context* ctx, pdf_obj* object) {
  pdf_obj* type = pdf_dict_get(ctx, object, PDF_NAME(Type));
  return pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages));
}

}  // namespace

ObjectCopier::ObjectCopier(pdf_document* source, pdf_document* target, Numbering numbering)
    : source_(source), target_(target), numbering_(numbering) {}

// After redirect(12, 40), a later "12 0 R" is written as "40 0 R"; references already made keep
// their old number. Mirroring does not consult this map.
void ObjectCopier::redirect(int sourceNumber, int targetNumber) { numbers_[sourceNumber] = targetNumber; }

// Looks up with find, since operator[] would insert a 0 and so turn later references to that
// object into null.
int ObjectCopier::copiedNumber(int sourceNumber) const {
  const auto found = numbers_.find(sourceNumber);
  return found == numbers_.end() ? 0 : found->second;
}

// The result may hold references to numbers that are reserved but still empty, so the queue is
// drained before it is returned.
mupdf::PdfObjRef ObjectCopier::copy(pdf_obj* value) {
  auto result = copyDirect(value, 0, false);
  copyPendingObjects();
  return result;
}

mupdf::PdfObjRef ObjectCopier::referenceTo(int sourceNumber, int generation) {
  if (numbering_ == Numbering::mirror) {
    return mupdf::PdfObjRef::adopt(mupdf::guarded(
        [&](fz_context* ctx) { return pdf_new_indirect(ctx, target_, sourceNumber, generation); }));
  }
  auto found = numbers_.find(sourceNumber);
  if (found == numbers_.end()) {
    // Pages not redirected by the caller are not copied: a reference to one becomes null.
    const bool page = mupdf::guarded([&](fz_context* ctx) {
      // Throws for an unreadable object before a target number is reserved; copyDirect() catches
      // that and records 0.
      pdf_obj* object = pdf_load_object(ctx, source_, sourceNumber);
      const bool result = isPageTreeNode(ctx, object);
      pdf_drop_obj(ctx, object);
      return result;
    });
    int targetNumber = 0;
    if (!page) {
      // Only the number is reserved here and the body follows later. This ends cycles: when a
      // child refers back to its parent, the parent is already in numbers_ and is not queued
      // again.
      targetNumber = mupdf::guarded([&](fz_context* ctx) { return pdf_create_object(ctx, target_); });
      pending_.push_back(sourceNumber);
    }
    // A page is entered as well, with 0, so the next reference to it becomes null without loading
    // it again.
    found = numbers_.emplace(sourceNumber, targetNumber).first;
  }
  const int targetNumber = found->second;
  if (targetNumber == 0) return {};
  return mupdf::PdfObjRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return pdf_new_indirect(ctx, target_, targetNumber, 0); }));
}

// An empty result means null, and each caller decides what to do with it. `depth` counts nested
// direct containers only, because a queued object starts again at 0.
mupdf::PdfObjRef ObjectCopier::copyDirect(pdf_obj* value, int depth, bool inKids) {
  if (depth > kMaxDirectObjectDepth) return {};
  switch (kindOf(value)) {
    case Kind::primitive:
      return mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return value ? pdf_deep_copy_obj(ctx, value) : nullptr; }));
    case Kind::reference: {
      const int number = mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, value); });
      const int generation = mupdf::guarded([&](fz_context* ctx) { return pdf_to_gen(ctx, value); });
      try {
        return referenceTo(number, generation);
      } catch (const mupdf::Error& error) {
        qCInfo(lcDocument, "object %d not copied: %s", number, error.what());
        // Later references to the same object find this 0 when grafting and become null without
        // another attempt.
        numbers_[number] = 0;
        return {};
      }
    }
    case Kind::array: {
      const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, value); });
      auto array = mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return pdf_new_array(ctx, target_, count); }));
      for (int i = 0; i < count; ++i) {
        pdf_obj* item = mupdf::guarded([&](fz_context* ctx) { return pdf_array_get(ctx, value, i); });
        if (inKids && keepKid_) {
          // A direct kid has number 0 and so passes the filter, which judges references only.
          const int number = mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, item); });
          if (number > 0 && !keepKid_(number)) continue;
        }
        auto copied = copyDirect(item, depth + 1, false);
        pdf_obj* element = copied.get();
        if (inKids && !element) continue;  // a field never lists null kids
        // Outside /Kids a lost element stays as null to keep the positions of the others: the
        // destination [12 0 R /Fit] becomes [null /Fit] when page 12 is not copied.
        mupdf::guarded([&](fz_context* ctx) { pdf_array_push(ctx, array.get(), element ? element : PDF_NULL); });
      }
      return array;
    }
    case Kind::dictionary: {
      const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_len(ctx, value); });
      auto dict = mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return pdf_new_dict(ctx, target_, count); }));
      for (int i = 0; i < count; ++i) {
        pdf_obj* key = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_key(ctx, value, i); });
        pdf_obj* item = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_val(ctx, value, i); });
        const bool kids = mupdf::guarded([&](fz_context* ctx) { return pdf_name_eq(ctx, key, PDF_NAME(Kids)); });
        // The flag holds for the immediate value of /Kids; arrays nested deeper are copied
        // unfiltered.
        auto copied = copyDirect(item, depth + 1, kids);
        if (!copied) continue;  // a null entry is the same as no entry
        pdf_obj* element = copied.get();
        mupdf::guarded([&](fz_context* ctx) { pdf_dict_put(ctx, dict.get(), key, element); });
      }
      return dict;
    }
  }
  return {};
}

void ObjectCopier::copyPendingObjects() {
  while (!pending_.empty()) {
    const int sourceNumber = pending_.back();
    // Taken off before copying, since copyObject() may push onto the same vector.
    pending_.pop_back();
    const int targetNumber = numbers_.at(sourceNumber);
    try {
      copyObject(sourceNumber, targetNumber);
    } catch (const mupdf::Error& error) {
      qCInfo(lcDocument, "object %d copied as null: %s", sourceNumber, error.what());
      // Other copied objects may already refer to this number, so it must be given a value.
      mupdf::guarded([&](fz_context* ctx) { pdf_update_object(ctx, target_, targetNumber, PDF_NULL); });
    }
  }
}

// References met here are only queued when grafting; copy() drains them. An unreadable source
// object throws to the caller.
void ObjectCopier::copyObject(int sourceNumber, int targetNumber) {
  pdf_obj* object = mupdf::guarded([&](fz_context* ctx) { return pdf_load_object(ctx, source_, sourceNumber); });
  auto owned = mupdf::PdfObjRef::adopt(object);  // pdf_load_object hands out a reference
  auto copied = copyDirect(object, 0, false);
  pdf_obj* value = copied.get();
  const bool stream =
      mupdf::guarded([&](fz_context* ctx) { return pdf_obj_num_is_stream(ctx, source_, sourceNumber); });
  // The dictionary goes in before the data, because pdf_update_stream works on an object that
  // already exists under this number.
  mupdf::guarded([&](fz_context* ctx) { pdf_update_object(ctx, target_, targetNumber, value ? value : PDF_NULL); });
  if (!stream || !value) return;
  // The stream's data as stored (still filtered, already decrypted); the target encrypts it again if it must.
  auto data = mupdf::BufferRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return pdf_load_raw_stream_number(ctx, source_, sourceNumber); }));
  fz_buffer* bytes = data.get();
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* reference = pdf_new_indirect(ctx, target_, targetNumber, 0);
    // The final 1 says the bytes are already encoded, so the copied /Filter stays and still
    // describes them.
    fz_try(ctx) pdf_update_stream(ctx, target_, reference, bytes, 1);
    fz_always(ctx) pdf_drop_obj(ctx, reference);
    fz_catch(ctx) fz_rethrow(ctx);
  });
}

}  // namespace pdf
