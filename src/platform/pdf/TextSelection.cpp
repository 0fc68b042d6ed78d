/*
 * Holds a text selection as runs, each a half-open character range in one page's text. The
 * constructor drops runs lacking a page or text, clamps the rest and drops empty ones; the other
 * methods rely on that and index characters and lines without checking again. Runs keep the order
 * they were given in, neither sorted nor merged, and that order decides the results of pages(),
 * selectionsByLine() and string().
 */
#include "platform/pdf/TextSelection.h"

#include <algorithm>

#include "platform/gfx/FzGeometry.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"

namespace pdf {

TextSelection::TextSelection(std::vector<Run> runs) {
  for (auto& run : runs) {
    if (!run.page || !run.text) continue;
    const int size = static_cast<int>(run.text->characters().size());
    // begin is clamped first, so it can serve as end's lower bound. With 10 characters, 8..20
    // becomes 8..10, while 12..20 becomes 10..10 and is dropped, as is a reversed 7..3.
    run.begin = std::clamp(run.begin, 0, size);
    run.end = std::clamp(run.end, run.begin, size);
    if (run.end > run.begin) runs_.push_back(std::move(run));
  }
}

// A character counts when the centre of its box lies in the area, edges included. Each unbroken
// stretch of such characters becomes a run, so a narrow area over several lines gives separate
// runs.
TextSelection TextSelection::inRect(const std::shared_ptr<Page>& page, const gfx::Rect& area) {
  const fz_rect rect = gfx::toFz(area);
  if (!page) return {};
  const auto text = page->text();
  const auto& characters = text->characters();
  std::vector<Run> runs;
  int start = -1;
  // Goes one step past the last character, where `inside` stays false, to close a run that reaches
  // the end: of 5 characters with the last two inside, 3..5 is added at i = 5.
  for (int i = 0; i <= static_cast<int>(characters.size()); ++i) {
    bool inside = false;
    if (i < static_cast<int>(characters.size())) {
      const fz_rect box = gfx::toFz(characters[i].box);
      const fz_point centre{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
      inside = centre.x >= rect.x0 && centre.x <= rect.x1 && centre.y >= rect.y0 && centre.y <= rect.y1;
    }
    if (inside && start < 0) start = i;
    if (!inside && start >= 0) {
      runs.push_back({page, text, start, i});
      start = -1;
    }
  }
  return TextSelection(std::move(runs));
}

std::vector<std::shared_ptr<Page>> TextSelection::pages() const {
  std::vector<std::shared_ptr<Page>> result;
  for (const auto& run : runs_) {
    if (std::find(result.begin(), result.end(), run.page) == result.end()) result.push_back(run.page);
  }
  return result;
}

gfx::Rect TextSelection::boundsForPage(const Page& page) const {
  fz_rect bounds = fz_empty_rect;
  bool any = false;
  for (const auto& run : runs_) {
    if (run.page.get() != &page) continue;
    for (int i = run.begin; i < run.end; ++i) {
      const fz_rect box = gfx::toFz(run.text->characters()[i].box);
      bounds = any ? fz_union_rect(bounds, box) : box;
      any = true;
    }
  }
  return any ? gfx::fromFz(bounds) : gfx::Rect{};
}

std::vector<TextSelection> TextSelection::selectionsByLine() const {
  std::vector<TextSelection> byLine;
  for (const auto& run : runs_) {
    const auto& lines = run.text->lines();
    // Cuts the run at each line end. A run 3..12 over lines ending at 5, 9 and 15 gives 3..5, 5..9
    // and 9..12.
    for (int start = run.begin, line = run.text->lineOf(run.begin); start < run.end; ++line) {
      const int end = std::min(run.end, lines[std::size_t(line)].end);
      byLine.push_back(TextSelection({Run{run.page, run.text, start, end}}));
      start = end;
    }
  }
  return byLine;
}

std::string TextSelection::string() const {
  std::string out;
  const Run* previous = nullptr;
  for (const auto& run : runs_) {
    if (previous) {
      const bool samePage = previous->page == run.page && previous->text == run.text;
      const bool sameLine =
          samePage && previous->text->lineOf(previous->end - 1) == run.text->lineOf(run.begin);
      if (!sameLine) out += '\n';
    }
    out += run.text->text(run.begin, run.end);
    previous = &run;
  }
  return out;
}

}  // namespace pdf
