/*
 * Builds a page's text as parallel arrays and puts single characters back together on request. The
 * text comes either from MuPDF's structured text or from words with boxes, and both builders
 * append to the same arrays, so readers need not know the source. Codes and x edges share one
 * index; y edges are reached through the character's line. Lines follow one another without gaps
 * and are never empty, which the line search and the line feeds in text() depend on.
 */
#include "platform/pdf/PageText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageRun.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

// fz_runetochar writes no terminator, so the returned length decides how much is appended: U+00E9
// adds two bytes.
void appendUtf8(std::string& out, char32_t code) {
  char buffer[FZ_UTFMAX];
  const int length = fz_runetochar(buffer, static_cast<int>(code));
  out.append(buffer, length);
}

// Bit for bit, so that a line shares its y edges only where every character gives back the very same ones.
bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

// Each access searches for the line, so a loop over all characters that needs only codes is
// cheaper on codes(). The index must be below size(); it is not checked.
TextCharacter PageText::Characters::operator[](std::size_t index) const {
  const PageText& text = *text_;
  const int line = text.lineOf(static_cast<int>(index));
  const LineEdges& edges = text.lineEdges_[std::size_t(line)];
  // A line's own y edges are stored in character order from ownEdges: with begin 40 and ownEdges
  // 10, character 43 reads yEdges_[13].
  const Edges y = edges.ownEdges < 0
                      ? edges.y
                      : text.yEdges_[std::size_t(edges.ownEdges) + index - std::size_t(text.lines_[std::size_t(line)].begin)];
  const Edges x = text.xEdges_[index];
  return {text.codes_[index], gfx::fromFz(fz_rect{x.low, y.low, x.high, y.high}), line};
}

int PageText::lineOf(int index) const {
  const auto after = std::upper_bound(lines_.begin(), lines_.end(), index,
                                      [](int i, const TextLine& line) { return i < line.end; });
  return static_cast<int>(after - lines_.begin());
}

std::shared_ptr<const PageText> PageText::extract(Page& page) {
  fz_page* live = page.liveFzPage();
  // An empty text rather than a null pointer, so callers can use the result directly.
  if (!live) return std::make_shared<PageText>();
  return extract(live, page.pageToUser());
}

std::shared_ptr<const PageText> PageText::extract(fz_page* page, const gfx::Affine& pageToUser) {
  const fz_matrix toUser = gfx::toFz(pageToUser);
  auto result = std::make_shared<PageText>();
  mupdf::StextPageRef text;
  try {
    text = mupdf::extractPageText(page);
  } catch (const mupdf::Error& error) {
    qCWarning(lcDocument, "the text of a page cannot be read: %s", error.what());
    return result;
  }
  // Sized once: growing by doubling frees and allocates most of the page's text several times over.
  std::size_t characters = 0;
  // Counts lines without characters too, so the reservation may be slightly larger than what is
  // stored.
  std::size_t lines = 0;
  for (fz_stext_block* block = text.get()->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next, ++lines)
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) ++characters;
  }
  result->codes_.reserve(characters);
  result->xEdges_.reserve(characters);
  result->lines_.reserve(lines);
  result->lineEdges_.reserve(lines);
  std::vector<Edges> lineY;  // the current line's y edges, kept only when they differ
  for (fz_stext_block* block = text.get()->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      // An empty line would leave lineY.front() below without an element and break the rule that
      // every stored line has characters.
      if (!line->first_char) continue;
      TextLine textLine;
      textLine.begin = static_cast<int>(result->codes_.size());
      fz_rect lineBounds = fz_empty_rect;
      lineY.clear();
      bool sharedY = true;
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        // The upright box around the turned quad: for slanted text it is larger than the glyph's
        // quad, and neighbours may overlap.
        const fz_rect box = fz_rect_from_quad(fz_transform_quad(ch->quad, toUser));
        result->codes_.push_back(static_cast<char32_t>(ch->c));
        result->xEdges_.push_back({box.x0, box.x1});
        // Comparing with the first character is enough. If all span 100 to 112 the line keeps one
        // pair; a single character at 104 to 114 makes the whole line store its own.
        sharedY = sharedY && (lineY.empty() || (same(box.y0, lineY.front().low) && same(box.y1, lineY.front().high)));
        lineY.push_back({box.y0, box.y1});
        lineBounds = fz_union_rect(lineBounds, box);
      }
      LineEdges edges{lineY.front()};
      if (!sharedY) {
        // Must be read before the insert, while the size is still the position of this line's
        // first pair.
        edges.ownEdges = static_cast<int>(result->yEdges_.size());
        result->yEdges_.insert(result->yEdges_.end(), lineY.begin(), lineY.end());
      }
      textLine.bounds = gfx::fromFz(lineBounds);
      textLine.end = static_cast<int>(result->codes_.size());
      result->lines_.push_back(textLine);
      result->lineEdges_.push_back(edges);
    }
  }
  return result;
}

std::shared_ptr<const PageText> PageText::fromWords(const std::vector<std::vector<Word>>& lines, gfx::Point direction) {
  auto result = std::make_shared<PageText>();
  // Words are divided along one axis only, the one the direction leans to most; a tie goes to x.
  const bool acrossX = std::abs(direction.x) >= std::abs(direction.y);
  const bool backwards = acrossX ? direction.x < 0 : direction.y < 0;
  // The part [from, to) of `box` along the reading direction, as a fraction of its length.
  const auto slice = [&](const gfx::Rect& box, double from, double to) -> Edges2 {
    const double low = acrossX ? box.x : box.y, length = acrossX ? box.width : box.height;
    // Reading backwards counts from the high end: the first quarter of a box from 0 to 100 is 75
    // to 100.
    double a = backwards ? low + length * (1 - to) : low + length * from;
    double b = backwards ? low + length * (1 - from) : low + length * to;
    const gfx::Rect part = acrossX ? gfx::Rect{a, box.y, b - a, box.height} : gfx::Rect{box.x, a, box.width, b - a};
    return {{float(part.x), float(part.x + part.width)}, {float(part.y), float(part.y + part.height)}};
  };
  for (const std::vector<Word>& line : lines) {
    TextLine textLine;
    textLine.begin = static_cast<int>(result->codes_.size());
    LineEdges edges;
    // Lines made of words store a y pair for every character, even when all are equal.
    edges.ownEdges = static_cast<int>(result->yEdges_.size());
    gfx::Rect bounds;
    bool first = true;
    const Word* previous = nullptr;
    for (const Word& word : line) {
      std::vector<char32_t> codes;
      for (const char* at = word.text.c_str(); *at;) {
        int rune = 0;
        at += fz_chartorune(&rune, at);
        codes.push_back(static_cast<char32_t>(rune));
      }
      // Skipped before the space is added, so an empty word between two others does not leave two
      // spaces.
      if (codes.empty()) continue;
      const gfx::Rect box = word.box.standardized();
      if (previous) {
        // The space fills the gap between the two words, across the height of both.
        const gfx::Rect before = previous->box.standardized(), both = before.united(box);
        const double end = acrossX ? (backwards ? before.x : before.x + before.width)
                                   : (backwards ? before.y : before.y + before.height);
        const double start = acrossX ? (backwards ? box.x + box.width : box.x) : (backwards ? box.y + box.height : box.y);
        // Ordered by size because reading may run backwards or the words may overlap. Words at 10
        // to 40 and 46 to 80 get a space from 40 to 46.
        const Edges along{float(std::min(end, start)), float(std::max(end, start))};
        const Edges2 space = acrossX ? Edges2{along, {float(both.y), float(both.y + both.height)}}
                                     : Edges2{{float(both.x), float(both.x + both.width)}, along};
        result->codes_.push_back(U' ');
        result->xEdges_.push_back(space.x);
        result->yEdges_.push_back(space.y);
      }
      for (std::size_t i = 0; i < codes.size(); ++i) {
        // A three-letter word from 0 to 30 gives characters 0 to 10, 10 to 20 and 20 to 30.
        const Edges2 part = slice(box, double(i) / codes.size(), double(i + 1) / codes.size());
        result->codes_.push_back(codes[i]);
        result->xEdges_.push_back(part.x);
        result->yEdges_.push_back(part.y);
      }
      bounds = first ? box : bounds.united(box);
      first = false;
      previous = &word;
    }
    // Nothing was appended for such a line, so dropping it leaves the arrays in step.
    if (first) continue;
    textLine.end = static_cast<int>(result->codes_.size());
    textLine.bounds = bounds;
    edges.y = result->yEdges_[std::size_t(edges.ownEdges)];
    result->lines_.push_back(textLine);
    result->lineEdges_.push_back(edges);
  }
  return result;
}

std::string PageText::text(int begin, int end) const {
  begin = std::clamp(begin, 0, static_cast<int>(codes_.size()));
  // Clamped from begin upwards, so a reversed range comes out empty.
  end = std::clamp(end, begin, static_cast<int>(codes_.size()));
  std::string out;
  if (begin == end) return out;
  for (int line = lineOf(begin), i = begin; i < end; ++i) {
    // The line feed goes before the next line's first character, so a range stopping at a line's
    // end has none. With lines "abc" and "de", text(0, 3) is "abc" and text(0, 4) is "abc", a line
    // feed, then "d".
    if (i == lines_[std::size_t(line)].end) {
      ++line;
      out += '\n';
    }
    appendUtf8(out, codes_[std::size_t(i)]);
  }
  return out;
}

}  // namespace pdf
