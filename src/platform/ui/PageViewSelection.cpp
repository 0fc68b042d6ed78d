// The page view's text selection: selections between page points, select all, copy, find highlights.

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"

namespace ui {

namespace {

bool sameSelection(const pdf::TextSelection& a, const pdf::TextSelection& b) {
  const auto& x = a.runs();
  const auto& y = b.runs();
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& r, const auto& s) {
    return r.page == s.page && r.text == s.text && r.begin == s.begin && r.end == s.end;
  });
}

}  // namespace

std::shared_ptr<const pdf::PageText> PageView::pageText(int index) {
  if (index < 0 || index >= int(slots_.size())) return nullptr;
  try {
    return slots_[size_t(index)].page->text();
  } catch (const mupdf::Error& error) {
    qCWarning(lcDocument, "page text could not be read: %s", error.what());
    return nullptr;
  }
}

pdf::TextSelection PageView::selectionBetween(const pdf::Page& fromPage, gfx::Point from, const pdf::Page& toPage,
                                              gfx::Point to, SelectionGranularity granularity) {
  int first = slotIndex(fromPage), last = slotIndex(toPage);
  if (first < 0 || last < 0) return {};
  if (first > last) {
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
      if (begin > end) std::swap(begin, end);
      // One point picks the word or line under it.
      if (begin == end && granularity != SelectionGranularity::characters) {
        begin = std::max(0, characterNearest(*text, from));
        end = begin + 1;
      }
    } else if (i == first) {
      begin = caretNearest(*text, from);
    } else if (i == last) {
      end = caretNearest(*text, to);
    }
    std::tie(begin, end) = widenRange(*text, begin, end, granularity);
    runs.push_back({slots_[size_t(i)].page, text, begin, end});
  }
  return pdf::TextSelection(std::move(runs));
}

void PageView::setCurrentSelection(pdf::TextSelection selection) {
  if (sameSelection(selection, selection_)) return;
  ChangeScope scope(this);
  selection_ = std::move(selection);
  ++selectionRevision_;
  viewport()->update();
}

void PageView::selectAll() {
  std::vector<pdf::TextSelection::Run> runs;
  for (int i = 0; i < int(slots_.size()); ++i)
    if (const auto text = pageText(i)) runs.push_back({slots_[size_t(i)].page, text, 0, int(text->characters().size())});
  setCurrentSelection(pdf::TextSelection(std::move(runs)));
}

void PageView::selectAt(QPointF viewPoint, SelectionGranularity granularity) {
  const auto page = pageAt(viewPoint, true);
  if (!page) return;
  const gfx::Point point = viewToPage(viewPoint, *page);
  setCurrentSelection(selectionBetween(*page, point, *page, point, granularity));
}

void PageView::copy() {
  const std::string text = selection_.string();
  if (text.empty()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void PageView::setHighlightedSelections(std::vector<pdf::TextSelection> selections) {
  highlights_ = std::move(selections);
  viewport()->update();
}

}  // namespace ui
