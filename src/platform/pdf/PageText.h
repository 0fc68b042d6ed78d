#pragma once
// The text of a page's contents (annotations left out) as MuPDF's structured text reads it, in reading order,
// with every character's box in PDF user space. Pages keep theirs (Page::text()); made on the main thread
// from the live page, or by Document::readPageTexts on worker threads; immutable afterwards.

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"

namespace pdf {

class Page;

struct TextCharacter {
  char32_t code = 0;
  gfx::Rect box;  // user space
  int line = 0;   // index into PageText::lines()
};

struct TextLine {
  int begin = 0;  // range of characters
  int end = 0;
  gfx::Rect bounds;  // union of its characters' boxes
};

class PageText {
 public:
  // Reads the page's text; a page no longer in a document has none, and neither has a page whose contents
  // cannot be read (logged).
  static std::shared_ptr<const PageText> extract(Page& page);
  // The same from a MuPDF page, on any thread whose context may use it; `pageToUser` undoes MuPDF's page space.
  static std::shared_ptr<const PageText> extract(fz_page* page, const gfx::Affine& pageToUser);

  const std::vector<TextCharacter>& characters() const { return characters_; }
  const std::vector<TextLine>& lines() const { return lines_; }

  // Characters [begin, end) as UTF-8, with a line feed wherever a line ends before `end`.
  std::string text(int begin, int end) const;

 private:
  std::vector<TextCharacter> characters_;
  std::vector<TextLine> lines_;
};

}  // namespace pdf
