/*
 * Keeps one Annotation object per listed dictionary of the page's /Annots for as long as someone
 * holds it, and edits that array when annotations come and go. byEntry_ joins the two sides: all()
 * fills it on demand, add() registers the new entry, and remove() erases its own and then sweeps
 * out what the array no longer lists. The map holds weak pointers, so an Annotation that nobody
 * holds is built afresh by the next all(). Overlays sit in a vector of their own and touch neither
 * the map nor the file.
 */
#include "platform/pdf/PageAnnotations.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/ObjectValue.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

// Subtypes MuPDF keeps no annotation of its own for; their dictionaries are listed by hand.
bool listedByHand(fz_context* ctx, const char* subtype) {
  const enum pdf_annot_type kind = pdf_annot_type_from_string(ctx, subtype);
  return kind == PDF_ANNOT_UNKNOWN || kind == PDF_ANNOT_LINK || kind == PDF_ANNOT_POPUP;
}

pdf_obj* annotsOf(fz_context* ctx, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  // Anything other than an array counts as no list, so callers have one null case to handle.
  return pdf_is_array(ctx, annots) ? annots : nullptr;
}

// The object number of an indirect entry (already read: 0 for a direct one), else minus the entry's address.
std::int64_t keyFor(pdf_obj* entry, int number) {
  // The sign keeps the two kinds apart: object 12 has key 12, while a direct entry at address
  // 0x5000 has key -20480.
  return number > 0 ? number : -static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(entry));
}

}  // namespace

PageAnnotations::Key PageAnnotations::keyOf(pdf_obj* entry) {
  const int number =
      mupdf::guarded([&](fz_context* ctx) { return pdf_is_indirect(ctx, entry) ? pdf_to_num(ctx, entry) : 0; });
  return keyFor(entry, number);
}

std::vector<std::shared_ptr<Annotation>> PageAnnotations::all() {
  Document* document = page_.document();
  if (!document) return {};
  pdf_obj* pageObject = page_.object();
  // The length is fetched first so that the vector can be allocated outside the guarded call.
  // MuPDF reports errors with longjmp, which skips C++ destructors, so the second pass only writes
  // through a plain pointer.
  const int count = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* annots = annotsOf(ctx, pageObject);
    return annots ? pdf_array_len(ctx, annots) : 0;
  });
  // The entries and their object numbers in one pass over /Annots (a page may list thousands).
  struct Listed {
    pdf_obj* entry;
    int number;
  };
  std::vector<Listed> listed(std::size_t(std::max(count, 0)));
  Listed* out = listed.data();
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* annots = annotsOf(ctx, pageObject);
    for (int i = 0; i < count; ++i) {
      pdf_obj* item = pdf_array_get(ctx, annots, i);
      // Items that are not dictionaries become null and are skipped below. An indirect item is
      // stored as the reference itself, not as the dictionary it resolves to.
      out[i] = pdf_is_dict(ctx, item) ? Listed{item, pdf_is_indirect(ctx, item) ? pdf_to_num(ctx, item) : 0}
                                      : Listed{nullptr, 0};
    }
  });
  const auto self = page_.shared_from_this();
  pdf_document* doc = document->pdfDocument();
  std::vector<std::shared_ptr<Annotation>> result;
  result.reserve(listed.size());
  for (const auto& [entry, number] : listed) {
    if (!entry) continue;
    // A key seen for the first time gets an empty weak pointer, so new entries and expired ones
    // both fail to lock and take the same path.
    auto& slot = byEntry_[keyFor(entry, number)];
    auto annotation = slot.lock();
    if (!annotation) {
      annotation = Annotation::forDictionary(mupdf::DocumentRef::retain(&doc->super), mupdf::PdfObjRef::retain(entry));
      annotation->page_ = self;
      // An annotation read from the file counts as up to date, so taking it off and adding it back
      // unchanged keeps the appearance it has.
      annotation->appearanceStale_ = false;
      slot = annotation;
    }
    result.push_back(std::move(annotation));
  }
  return result;
}

void PageAnnotations::add(const std::shared_ptr<Annotation>& annotation) {
  // Both checks come before the first change to the file, so a refused annotation leaves the page
  // as it was.
  if (annotation->page()) throw std::logic_error("the annotation is on a page already");
  Document* document = page_.document();
  pdf_page* live = page_.livePage();
  if (!document || !live) throw std::logic_error("the page is not in a document");
  pdf_document* doc = document->pdfDocument();
  pdf_obj* pageObject = page_.object();
  const std::string subtype = annotation->type();
  // Decided now, while the annotation still has its old dictionary; attach() below gives it the
  // new one.
  const bool needsAppearance = annotation->appearanceStale() || !annotation->hasAppearance();
  pdf_obj* source = annotation->object();
  pdf_document* sourceDoc = mupdf::guarded([&](fz_context* ctx) { return pdf_get_bound_document(ctx, source); });

  // Both branches return a reference that the caller owns, which adopt() takes over. The new
  // dictionary is in /Annots from here on, still without the source's entries.
  auto entry = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) -> pdf_obj* {
    if (listedByHand(ctx, subtype.c_str())) {
      pdf_obj* made = pdf_add_new_dict(ctx, doc, 8);
      fz_try(ctx) {
        pdf_obj* annots = annotsOf(ctx, pageObject);
        if (!annots) annots = pdf_dict_put_array(ctx, pageObject, PDF_NAME(Annots), 1);
        // The array takes a reference of its own, so the one in `made` is still ours to return, or
        // to drop on failure.
        pdf_array_push(ctx, annots, made);
      }
      fz_catch(ctx) {
        pdf_drop_obj(ctx, made);
        fz_rethrow(ctx);
      }
      return made;
    }
    pdf_annot* created = pdf_create_annot_raw(ctx, live, pdf_annot_type_from_string(ctx, subtype.c_str()));
    // pdf_annot_obj only lends the dictionary, so it is kept before the annotation is dropped.
    pdf_obj* made = pdf_keep_obj(ctx, pdf_annot_obj(ctx, created));
    pdf_drop_annot(ctx, created);
    return made;
  }));
  pdf_obj* target = entry.get();
  document->pagesGivenAnnotations_.insert(page_.objectNumber());

  if (!sourceDoc) {
    // A new annotation's entries belong to no document yet: rebuild them as objects of this one, so that
    // later edits reach the file.
    const ObjectValue entries = readObjectValue(source);
    for (const ObjectEntry& entry : std::get<ObjectDictionary>(entries.value)) {
      auto copy = makeObject(doc, entry.value);
      mupdf::guarded([&](fz_context* ctx) { pdf_dict_puts(ctx, target, entry.key.c_str(), copy.get()); });
    }
  } else {
    mupdf::guarded([&](fz_context* ctx) {
      // Within one document a deep copy is enough. Between documents one graft map serves all the
      // entries, so an object that two of them refer to is brought over once.
      pdf_graft_map* map = sourceDoc == doc ? nullptr : pdf_new_graft_map(ctx, doc);
      fz_try(ctx) {
        const int n = pdf_dict_len(ctx, source);
        for (int i = 0; i < n; ++i) {
          pdf_obj* value = pdf_dict_get_val(ctx, source, i);
          pdf_obj* copy = map ? pdf_graft_mapped_object(ctx, map, value) : pdf_deep_copy_obj(ctx, value);
          pdf_dict_put_drop(ctx, target, pdf_dict_get_key(ctx, source, i), copy);
        }
      }
      fz_always(ctx) pdf_drop_graft_map(ctx, map);
      fz_catch(ctx) fz_rethrow(ctx);
    });
  }
  // Written after the copying, because the copied entries may include a /P that names another
  // page.
  pdf_obj* pageReference = page_.reference();
  mupdf::guarded([&](fz_context* ctx) { pdf_dict_put(ctx, target, PDF_NAME(P), pageReference); });

  // Taken from `target`, which stays valid when `entry` is moved into the annotation on the next
  // line.
  const Key key = keyOf(target);
  annotation->attach(page_.shared_from_this(), mupdf::DocumentRef::retain(&doc->super), std::move(entry));
  byEntry_[key] = annotation;
  if (needsAppearance) annotation->refreshAppearance();
  annotation->appearanceStale_ = false;
}

void PageAnnotations::remove(const std::shared_ptr<Annotation>& annotation) {
  if (annotation->page().get() != &page_) return;
  pdf_obj* entry = annotation->object_.get();
  // The key and the live annotation are looked up before anything is deleted, while the entry is
  // still in place.
  const Key key = keyOf(entry);
  pdf_page* live = page_.livePage();
  pdf_annot* mine = annotation->liveAnnotation();
  pdf_obj* pageObject = page_.object();
  mupdf::guarded([&](fz_context* ctx) {
    if (mine) {
      // MuPDF takes the entry out of /Annots itself, along with its pop-up. Without a live
      // annotation the array is searched by hand instead.
      pdf_delete_annot(ctx, live, mine);
      return;
    }
    pdf_obj* annots = annotsOf(ctx, pageObject);
    const int n = annots ? pdf_array_len(ctx, annots) : 0;
    for (int i = 0; i < n; ++i) {
      pdf_obj* item = pdf_array_get(ctx, annots, i);
      // Two separate reference objects can name the same dictionary, so indirect entries also
      // match by object number; direct ones match by pointer only.
      const bool same = item == entry || (pdf_is_indirect(ctx, entry) && pdf_is_indirect(ctx, item) &&
                                          pdf_to_num(ctx, item) == pdf_to_num(ctx, entry));
      if (same) {
        pdf_array_delete(ctx, annots, i);
        return;
      }
    }
  });
  annotation->detach();
  byEntry_.erase(key);
  // The map may still hold the pop-up that went with its parent.
  forgetRemovedEntries();
}

void PageAnnotations::forgetRemovedEntries() {
  pdf_obj* pageObject = page_.object();
  const int count = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* annots = annotsOf(ctx, pageObject);
    return annots ? pdf_array_len(ctx, annots) : 0;
  });
  // Collects the keys still in /Annots, then walks the map once against them. Expired pointers
  // whose entry is still listed stay, and all() refills them.
  std::set<Key> listed;
  for (int i = 0; i < count; ++i) {
    pdf_obj* item = mupdf::guarded([&](fz_context* ctx) { return pdf_array_get(ctx, annotsOf(ctx, pageObject), i); });
    listed.insert(keyOf(item));
  }
  for (auto it = byEntry_.begin(); it != byEntry_.end();) {
    if (listed.count(it->first)) {
      ++it;
      continue;
    }
    // Someone may still hold the object, so it is told that it left the page before its map entry
    // goes.
    if (auto gone = it->second.lock()) gone->detach();
    it = byEntry_.erase(it);
  }
}

void PageAnnotations::addOverlay(std::shared_ptr<OverlayAnnotation> overlay) {
  // Null is dropped here, which lets removeOverlaysNamed() dereference each element unchecked.
  if (overlay) overlays_.push_back(std::move(overlay));
}

void PageAnnotations::removeOverlay(const OverlayAnnotation& overlay) {
  // Compares identity, so another overlay with the same name stays.
  std::erase_if(overlays_, [&](const auto& o) { return o.get() == &overlay; });
}

int PageAnnotations::removeOverlaysNamed(std::string_view name) {
  return static_cast<int>(std::erase_if(overlays_, [&](const auto& o) { return o->name() == name; }));
}

}  // namespace pdf
