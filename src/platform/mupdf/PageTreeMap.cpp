#include "platform/mupdf/PageTreeMap.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/mupdf/Guard.h"

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "PageTreeMap gives back the page references MuPDF 1.21's mapped lookups keep: check on any upgrade");

namespace mupdf {
namespace {

// How many references the document's loaded pages hold on each page dictionary.
std::unordered_map<const pdf_obj*, int> loadedPageHolds(pdf_document* doc) {
  std::unordered_map<const pdf_obj*, int> holds;
  for (fz_page* page = doc->super.open; page; page = page->next) ++holds[reinterpret_cast<pdf_page*>(page)->obj];
  return holds;
}

int referencesOf(pdf_obj* object) {
  return guarded([&](fz_context* ctx) { return pdf_obj_refs(ctx, object); });
}

}  // namespace

PageTreeMap::PageTreeMap(pdf_document* doc) : doc_(doc) {
  try {
    guarded([&](fz_context* ctx) { pdf_load_page_tree(ctx, doc_); });
  } catch (const Error& error) {
    qCDebug(lcDocument, "the page tree is looked up without a map: %s", error.what());
    doc_ = nullptr;
    return;
  }
  if (doc_->page_map_nesting == 1) {
    try {
      countReferences();
    } catch (const Error&) {
      pages_.clear();  // gives nothing back: a leak at worst
    }
  }
}

PageTreeMap::~PageTreeMap() {
  if (!doc_) return;
  try {
    guarded([&](fz_context* ctx) { pdf_drop_page_tree(ctx, doc_); });
    giveBackLookupReferences();
  } catch (const Error&) {
    // Only frees memory.
  }
}

void PageTreeMap::countReferences() {
  const auto holds = loadedPageHolds(doc_);
  pages_.reserve(std::size_t(doc_->map_page_count));
  std::unordered_set<const pdf_obj*> counted;
  for (int i = 0; i < doc_->map_page_count; ++i) {
    const int number = doc_->fwd_page_map[i];
    // Loaded already by the mapping walk; kept by us while the map is held, at both counts alike.
    auto page = PdfObjRef::adopt(guarded([&](fz_context* ctx) { return pdf_load_object(ctx, doc_, number); }));
    if (!counted.insert(page.get()).second) continue;  // a page listed twice is counted once
    const auto held = holds.find(page.get());
    const int references = referencesOf(page.get()) - (held == holds.end() ? 0 : held->second);
    pages_.emplace_back(std::move(page), references);
  }
}

void PageTreeMap::giveBackLookupReferences() {
  const auto holds = loadedPageHolds(doc_);
  for (auto& [page, counted] : pages_) {
    const auto held = holds.find(page.get());
    const int now = referencesOf(page.get()) - (held == holds.end() ? 0 : held->second);
    pdf_obj* object = page.get();
    for (int extra = now - counted; extra > 0; --extra)
      guarded([&](fz_context* ctx) { pdf_drop_obj(ctx, object); });
  }
  pages_.clear();
}

}  // namespace mupdf
