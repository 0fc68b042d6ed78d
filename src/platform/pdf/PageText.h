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
  // Every character, made on access from what the page keeps: a long document keeps the text of all its
  // pages, so a character is its code and two single-precision x edges (MuPDF's own precision, so boxes are
  // exactly what it read), with the y edges once per line wherever the line's characters share them.
  class Characters {
   public:
    std::size_t size() const { return text_->codes_.size(); }
    bool empty() const { return text_->codes_.empty(); }
    TextCharacter operator[](std::size_t index) const;
    TextCharacter front() const { return (*this)[0]; }
    TextCharacter back() const { return (*this)[size() - 1]; }

   private:
    friend class PageText;
    explicit Characters(const PageText& text) : text_(&text) {}
    const PageText* text_;
  };

  // Reads the page's text; a page no longer in a document has none, and neither has a page whose contents
  // cannot be read (logged).
  static std::shared_ptr<const PageText> extract(Page& page);
  // The same from a MuPDF page, on any thread whose context may use it; `pageToUser` undoes MuPDF's page space.
  static std::shared_ptr<const PageText> extract(fz_page* page, const gfx::Affine& pageToUser);

  // A word read off the page's picture: its UTF-8 text and its box in user space.
  struct Word {
    std::string text;
    gfx::Rect box;
  };
  // Text made of words, line by line in reading order: a space between the words of a line, each word's
  // characters sharing its box evenly along `direction` (the unit vector of the line's reading direction in
  // user space: (1, 0) for an upright page). Empty words and empty lines are left out.
  static std::shared_ptr<const PageText> fromWords(const std::vector<std::vector<Word>>& lines,
                                                   gfx::Point direction = {1, 0});

  Characters characters() const { return Characters(*this); }
  // The characters' codes alone, for readers that need no boxes.
  const std::vector<char32_t>& codes() const { return codes_; }
  // In reading order; together they hold every character once, none of them empty.
  const std::vector<TextLine>& lines() const { return lines_; }
  // The line holding character `index`.
  int lineOf(int index) const;

  // Characters [begin, end) as UTF-8, with a line feed wherever a line ends before `end`.
  std::string text(int begin, int end) const;

 private:
  struct Edges {
    float low;
    float high;
  };
  struct Edges2 {
    Edges x;
    Edges y;
  };
  // A line's y edges, or where its characters' own start in yEdges_ when they differ (rotated text).
  struct LineEdges {
    Edges y;
    int ownEdges = -1;
  };

  std::vector<char32_t> codes_;
  std::vector<Edges> xEdges_;  // one a character
  std::vector<Edges> yEdges_;  // one a character of the lines whose characters differ in y
  std::vector<TextLine> lines_;
  std::vector<LineEdges> lineEdges_;  // one a line
};

}  // namespace pdf
