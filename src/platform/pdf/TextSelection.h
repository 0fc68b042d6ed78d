#pragma once
// A selection of page text: runs of characters on one or more pages, in reading order. A value; it keeps
// the pages and their text alive. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Rect.h"

namespace pdf {

class Page;
class PageText;

class TextSelection {
 public:
  struct Run {
    std::shared_ptr<Page> page;
    std::shared_ptr<const PageText> text;  // the page's text the indices refer to
    int begin = 0;                         // range of characters of `text`
    int end = 0;
  };

  TextSelection() = default;
  // Runs that select nothing are left out.
  explicit TextSelection(std::vector<Run> runs);

  // The characters of the page whose boxes' centres lie inside `rect` (user space), as one run per stretch
  // of consecutive characters.
  static TextSelection inRect(const std::shared_ptr<Page>& page, const gfx::Rect& rect);

  bool isEmpty() const { return runs_.empty(); }
  const std::vector<Run>& runs() const { return runs_; }

  // The pages it touches, in order, each once.
  std::vector<std::shared_ptr<Page>> pages() const;
  // The union of the boxes of its characters on that page (user space); an empty rectangle when none.
  gfx::Rect boundsForPage(const Page& page) const;
  // One selection for each line it touches, in order.
  std::vector<TextSelection> selectionsByLine() const;
  // Its text as UTF-8, a line feed between lines and between pages.
  std::string string() const;

 private:
  std::vector<Run> runs_;
};

}  // namespace pdf
