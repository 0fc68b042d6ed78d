#include "platform/mupdf/PageIndex.h"

#include <algorithm>

#include "platform/mupdf/Guard.h"

// loadPage lends the index to MuPDF as its page map; the map's fields and what a lookup through it does are
// MuPDF 1.21's: check both on any upgrade.
static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "PageIndex::loadPage lends MuPDF 1.21 its page map: check pdf_document's map and pdf_lookup_page_obj");

namespace mupdf {
namespace {

// fz_load_page hands back a page it holds loaded without looking it up.
bool isLoaded(pdf_document* doc, int index) {
  for (fz_page* open = doc->super.open; open; open = open->next)
    if (open->chapter == 0 && open->number == index) return true;
  return false;
}

// While it lives, MuPDF's page lookups of `doc` read the index (its forward map by page index, its reverse
// map by object number) instead of walking the tree. Only for a document that has no map of its own.
class LentPageMap {
 public:
  LentPageMap(pdf_document* doc, std::span<const int> numbers, std::span<const pdf_rev_page_map> byObject)
      : doc_(doc) {
    doc_->map_page_count = int(numbers.size());
    doc_->fwd_page_map = const_cast<int*>(numbers.data());
    doc_->rev_page_map = const_cast<pdf_rev_page_map*>(byObject.data());
  }
  ~LentPageMap() {
    doc_->fwd_page_map = nullptr;
    doc_->rev_page_map = nullptr;
    doc_->map_page_count = 0;
  }
  LentPageMap(const LentPageMap&) = delete;
  LentPageMap& operator=(const LentPageMap&) = delete;

 private:
  pdf_document* doc_;
};

}  // namespace

PageIndex::PageIndex(PageObjects pages) : numbers_(std::move(pages.numbers)), allIndirect_(pages.allIndirect) {
  byObject_.reserve(numbers_.size());
  for (int i = 0; i < count(); ++i) byObject_.push_back({i, numbers_[std::size_t(i)]});
  // A page listed twice is found at its first place, as MuPDF's own map finds it.
  std::stable_sort(byObject_.begin(), byObject_.end(),
                   [](const pdf_rev_page_map& a, const pdf_rev_page_map& b) { return a.object < b.object; });
  byObject_.erase(std::unique(byObject_.begin(), byObject_.end(),
                              [](const pdf_rev_page_map& a, const pdf_rev_page_map& b) { return a.object == b.object; }),
                  byObject_.end());
}

PageIndex PageIndex::read(pdf_document* doc) { return PageIndex(reachablePageObjects(doc)); }

int PageIndex::objectNumber(int index) const {
  return index >= 0 && index < count() ? numbers_[std::size_t(index)] : 0;
}

int PageIndex::indexOf(int objectNumber) const {
  const auto found = std::lower_bound(byObject_.begin(), byObject_.end(), objectNumber,
                                      [](const pdf_rev_page_map& entry, int number) { return entry.object < number; });
  return found != byObject_.end() && found->object == objectNumber ? found->page : -1;
}

pdf_obj* PageIndex::pageObject(pdf_document* doc, int index) const {
  if (index < 0 || index >= count()) return nullptr;
  if (!allIndirect_) return guarded([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, index); });
  const int number = objectNumber(index);
  return guarded([&](fz_context* ctx) {
    pdf_obj* object = pdf_load_object(ctx, doc, number);
    pdf_drop_obj(ctx, object);  // the object cache keeps it
    return object;
  });
}

pdf_page* PageIndex::loadPage(pdf_document* doc, int index) const {
  // A page written into /Kids directly has no number to lend, and a map MuPDF holds already serves.
  const bool lend = allIndirect_ && index >= 0 && index < count() && !doc->fwd_page_map && !doc->rev_page_map &&
                    doc->page_map_nesting == 0;
  if (!lend) return guarded([&](fz_context* ctx) { return pdf_load_page(ctx, doc, index); });
  const bool loadedBefore = isLoaded(doc, index);
  pdf_page* page = nullptr;
  {
    const LentPageMap lent(doc, numbers_, byObject_);
    page = guarded([&](fz_context* ctx) { return pdf_load_page(ctx, doc, index); });
  }
  // The lookup through the map gave the page its dictionary, where a walk gives the tree's reference to it,
  // and kept a reference of its own that it never gives back. The page takes a reference as a walk gives it:
  // what MuPDF puts on the page points at it through page->obj (an annotation's /P), and a dictionary there
  // would be copied into the annotation. (Links that name a place on another page look that page up too
  // and keep a reference alike: a few dictionaries at most.)
  if (!loadedBefore) {
    const int number = objectNumber(index);
    guarded([&](fz_context* ctx) {
      pdf_obj* reference = pdf_new_indirect(ctx, doc, number, 0);
      pdf_drop_obj(ctx, page->obj);
      pdf_drop_obj(ctx, page->obj);
      page->obj = reference;
    });
  }
  return page;
}

}  // namespace mupdf
