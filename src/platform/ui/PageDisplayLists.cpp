/*
 * Records a page into separate display lists and caches the result by page identity, dropping the
 * least recently used page beyond the capacity. A map entry holds an iterator into the use list,
 * so the map and the list must gain and lose a page together. A lookup moves its page to the
 * front, then either returns the stored recording or replaces it in place.
 */
#include "platform/ui/PageDisplayLists.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageRun.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace ui {

namespace {

mupdf::DisplayListRef emptyList(fz_rect bounds) {
  return mupdf::DisplayListRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_display_list(ctx, bounds); }));
}

}  // namespace

std::shared_ptr<const PageRecording> PageDisplayLists::record(pdf::Page& page, const RecordingOptions& options) {
  auto recording = std::make_shared<PageRecording>();
  pdf_page* live = page.livePage();
  const fz_rect bounds = gfx::toFz(page.bounds(pdf::Box::media));
  if (!live) {
    // Without a live page there is nothing to parse, but a caller that asked for contents still
    // gets a list it can run.
    if (options.contents) recording->contents = emptyList(bounds);
    return recording;
  }
  const fz_matrix pageToUser = gfx::toFz(page.pageToUser());
  if (options.contents) {
    try {
      // MuPDF runs pages in its own page space; the inverse of the page transform undoes that.
      recording->contents = mupdf::recordPagePart(live, nullptr, pageToUser, bounds);
    } catch (const mupdf::Error& error) {
      // A broken content stream still shows an empty page with its annotations.
      qCWarning(lcDocument, "page contents could not be read: %s", error.what());
      recording->contents = emptyList(bounds);
    }
  }
  try {
    for (const auto& annotation : page.annotations().all()) {
      // The inner try costs a failing annotation only itself; the outer one covers reading the
      // annotations and keeps what was recorded before the failure.
      try {
        if (auto list = annotation->recordAppearance()) {
          // A skipped annotation is recorded too, with the answer beside its list, so drawing can
          // leave it out while the recording still names it.
          const bool skipped = options.skip && options.skip(page, *annotation);
          recording->annotations.push_back({annotation, std::move(list), skipped});
        }
      } catch (const mupdf::Error& error) {
        qCWarning(lcDocument, "an annotation could not be drawn: %s", error.what());
      }
    }
  } catch (const mupdf::Error& error) {
    qCWarning(lcDocument, "the page's annotations could not be read: %s", error.what());
  }
  for (const auto& overlay : page.annotations().overlays())
    recording->overlays.push_back({overlay, overlay->record(gfx::fromFz(bounds))});
  return recording;
}

std::shared_ptr<const PageRecording> PageDisplayLists::recording(pdf::Page& page, std::uint64_t revision,
                                                                 const RecordingOptions& options) {
  const core::Uuid id = page.stableID();
  auto found = entries_.find(id);
  if (found != entries_.end()) {
    // splice moves the node without invalidating iterators, so the entry's stored position stays
    // right.
    uses_.splice(uses_.begin(), uses_, found->second.use);
    // A recording with contents serves a drawing that does not need them too.
    if (found->second.revision == revision && (found->second.withContents || !options.contents))
      return found->second.recording;
    found->second.revision = revision;
    found->second.withContents = options.contents;
    found->second.recording = record(page, options);
    return found->second.recording;
  }
  uses_.push_front(id);
  Entry entry{revision, options.contents, record(page, options), uses_.begin()};
  // This copy is taken before the entry is moved into the map, and it keeps the recording alive
  // even with a capacity of 0, where the loop below evicts the new page at once.
  auto recorded = entry.recording;
  entries_.emplace(id, std::move(entry));
  while (entries_.size() > capacity_ && !uses_.empty()) {
    // The map entry goes first because its key is read from the list node that is then removed.
    entries_.erase(uses_.back());
    uses_.pop_back();
  }
  return recorded;
}

void PageDisplayLists::forget(const core::Uuid& page) {
  auto found = entries_.find(page);
  if (found == entries_.end()) return;
  uses_.erase(found->second.use);
  entries_.erase(found);
}

void PageDisplayLists::keepOnly(const std::unordered_set<core::Uuid>& keep) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    // The list position is stored in the map entry, so it has to be used before that entry is
    // erased.
    uses_.erase(it->second.use);
    it = entries_.erase(it);
  }
}

void PageDisplayLists::clear() {
  entries_.clear();
  uses_.clear();
}

}  // namespace ui
