// The page view's text selection: selections between page points, select all, copy, find highlights.

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"
#include "platform/ui/DrawingWorkers.h"
#include "platform/ui/PageView.h"
#include "platform/ui/ReaderCopies.h"
#include "platform/ui/TextGathering.h"

namespace ui {

namespace {

// Runs are compared in order, and lists of different lengths are never the same, because
// std::equal gets both ends of both lists.
bool sameSelection(const pdf::TextSelection& a, const pdf::TextSelection& b) {
  const auto& x = a.runs();
  const auto& y = b.runs();
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& r, const auto& s) {
    return r.page == s.page && r.text == s.text && r.begin == s.begin && r.end == s.end;
  });
}

}  // namespace

// Null stands both for an index outside the slots and for a page whose text cannot be read, so
// callers skip either with one test.
std::shared_ptr<const pdf::PageText> PageView::pageText(int index) const {
  if (index < 0 || index >= int(slots_.size())) return nullptr;
  try {
    return slots_[size_t(index)].page->text();
  } catch (const mupdf::Error& error) {
    qCWarning(lcDocument, "page text could not be read: %s", error.what());
    return nullptr;
  }
}

// Works in slot order whichever way the user dragged. From slot 4 back to slot 2 it gives slot 2
// from its caret to the end, slot 3 whole, and slot 4 from 0 to its caret.
pdf::TextSelection PageView::selectionBetween(const pdf::Page& fromPage, gfx::Point from, const pdf::Page& toPage,
                                              gfx::Point to, SelectionGranularity granularity) {
  int first = slotIndex(fromPage), last = slotIndex(toPage);
  if (first < 0 || last < 0) return {};
  if (first > last) {
    // The points must change places along with the slots, or each caret would be looked up on the
    // other point's page.
    std::swap(first, last);
    std::swap(from, to);
  }
  std::vector<pdf::TextSelection::Run> runs;
  for (int i = first; i <= last; ++i) {
    const auto text = pageText(i);
    if (!text || text->characters().empty()) continue;
    const int count = int(text->characters().size());
    int begin = 0, end = count;
    if (i == first && i == last) {
      begin = caretNearest(*text, from);
      end = caretNearest(*text, to);
      // Within one page the slots are equal and the swap above did not happen, so a backward drag
      // is put right here: carets 9 and 4 become 4 to 9.
      if (begin > end) std::swap(begin, end);
      // One point picks the word or line under it.
      if (begin == end && granularity != SelectionGranularity::characters) {
        // The page has at least one character here, so a negative answer raised to 0 still gives a
        // valid range. Character 7 gives 7 to 8, which widenRange then grows.
        begin = std::max(0, characterNearest(*text, from));
        end = begin + 1;
      }
    } else if (i == first) {
      begin = caretNearest(*text, from);
    } else if (i == last) {
      end = caretNearest(*text, to);
    }
    // Each page is widened against its own text alone, so a word or line is not carried over a
    // page boundary.
    std::tie(begin, end) = widenRange(*text, begin, end, granularity);
    runs.push_back({slots_[size_t(i)].page, text, begin, end});
  }
  return pdf::TextSelection(std::move(runs));
}

// After selectAll the runs are built only when somebody asks for them here, which is why a const
// method may fill selection_.
const pdf::TextSelection& PageView::currentSelection() const {
  if (allSelected_ && !allMaterialised_) materialiseSelectAll();
  return selection_;
}

void PageView::setCurrentSelection(pdf::TextSelection selection) {
  // While everything is selected, selection_ may still be the empty one left by selectAll. Without
  // the allSelected_ test an empty selection would equal it and could not clear the select all.
  if (!allSelected_ && sameSelection(selection, selection_)) return;
  ChangeScope scope(this);
  allSelected_ = false;
  allMaterialised_ = false;
  selection_ = std::move(selection);
  ++selectionRevision_;
  viewport()->update();
}

// Only sets flags and reads no page text, so its cost does not grow with the document.
// currentSelection or copy pays for the text later.
void PageView::selectAll() {
  if (allSelected_ || slots_.empty()) return;
  ChangeScope scope(this);
  selection_ = {};
  allSelected_ = true;
  allMaterialised_ = false;
  ++selectionRevision_;
  viewport()->update();
}

// Reads every page on the calling thread. Pages that cannot be read are left out, and the flag is
// set all the same, so they are not tried again on each call.
void PageView::materialiseSelectAll() const {
  std::vector<pdf::TextSelection::Run> runs;
  for (int i = 0; i < int(slots_.size()); ++i)
    if (const auto text = pageText(i)) runs.push_back({slots_[size_t(i)].page, text, 0, int(text->characters().size())});
  selection_ = pdf::TextSelection(std::move(runs));
  allMaterialised_ = true;
}

// Gives select all something to paint without building the whole selection: only the pages in
// `shown` get runs. Every index in it must be a valid slot.
pdf::TextSelection PageView::shownPagesSelected(const std::vector<int>& shown) {
  std::vector<pdf::TextSelection::Run> runs;
  for (int i : shown) {
    const PageSlot& slot = slots_[size_t(i)];
    // Words recognised on a scan live in the page object only, never in the reader copies.
    if (slot.page->hasReplacedText()) {
      if (const auto text = pageText(i)) runs.push_back({slot.page, text, 0, int(text->characters().size())});
      continue;
    }
    auto known = workerTexts_.find(slot.id);
    if (known == workerTexts_.end()) {
      // Read on a worker while the reader copies serve; an edited document's few shown pages here.
      if (!readersServe()) {
        // A failed read is stored as null too, so it is not repeated on each call.
        known = workerTexts_.emplace(slot.id, pageText(i)).first;
      } else {
        // The null entry marks the page as asked for. Later calls find it and skip the page
        // instead of queueing the same read again.
        workerTexts_.emplace(slot.id, nullptr);
        if (!workers_) workers_ = std::make_unique<DrawingWorkers>();
        // The job owns a share of the readers and copies the index and id, so it does not depend
        // on the slot or on readers_ staying as they are.
        workers_->enqueue([this, readers = readers_, pageIndex = slot.documentIndex, id = slot.id] {
          std::shared_ptr<const pdf::PageText> text;
          try {
            text = readers->text(pageIndex);
          } catch (const mupdf::Error& error) {
            qCWarning(lcDocument, "page text could not be read: %s", error.what());
          }
          core::postToMain(this, [this, id, text = std::move(text)] {
            // Looked up again by id, because the map may have changed meanwhile. An entry that is
            // gone or already filled drops the result.
            auto asked = workerTexts_.find(id);
            if (asked == workerTexts_.end() || asked->second || !text) return;
            asked->second = text;
            if (allSelected_) viewport()->update();
          });
        });
        // The page is missing from this answer; the update posted once its text arrives brings it
        // in.
        continue;
      }
    }
    if (known->second) runs.push_back({slot.page, known->second, 0, int(known->second->characters().size())});
  }
  return pdf::TextSelection(std::move(runs));
}

void PageView::selectAt(QPointF viewPoint, SelectionGranularity granularity) {
  const auto page = pageAt(viewPoint, true);
  if (!page) return;
  const gfx::Point point = viewToPage(viewPoint, *page);
  // Both ends are the same point, so the carets meet and selectionBetween takes its single-point
  // case.
  setCurrentSelection(selectionBetween(*page, point, *page, point, granularity));
}

void PageView::copy() {
  const bool replacedText = std::any_of(slots_.begin(), slots_.end(),
                                       [](const PageSlot& slot) { return slot.page->hasReplacedText(); });
  // Gathering in the background needs readers that give the same text as the live pages, which
  // replaced text rules out. A selection already built is copied directly.
  if (allSelected_ && !allMaterialised_ && readersServe() && !replacedText) {
    cancelCopy();
    std::vector<int> pages;
    pages.reserve(slots_.size());
    for (const PageSlot& slot : slots_) pages.push_back(slot.documentIndex);
    // Each gathering carries its own number. If number 5 is running, cancelCopy makes the counter
    // 6 and the new gathering is 7, so a late result from 5 is dropped.
    gathering_ = std::make_unique<TextGathering>(readers_, std::move(pages), DrawingWorkers::defaultThreadCount(),
                                                 [this, gathering = ++copyGeneration_](std::string text) {
                                                   core::postToMain(this, [this, gathering, text = std::move(text)]() mutable {
                                                     if (gathering == copyGeneration_) copyFinishedWith(std::move(text));
                                                   });
                                                 });
    copyStarted_.start();
    copyProgressTimer_.start();
    return;
  }
  copyFinishedWith(currentSelection().string());
}

void PageView::copyFinishedWith(std::string text) {
  cancelCopy();
  // With no text the clipboard keeps what it had and copyFinished is not emitted.
  if (text.empty()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  emit copyFinished();
}

void PageView::cancelCopy() {
  if (!gathering_) return;
  // Raised before the reset, which waits for the gathering's thread: a result that thread has
  // already posted then no longer matches.
  ++copyGeneration_;
  gathering_.reset();
  copyProgressTimer_.stop();
  viewport()->update();
}

void PageView::setHighlightedSelections(std::vector<pdf::TextSelection> selections) {
  highlights_ = std::move(selections);
  viewport()->update();
}

}  // namespace ui
