/*
 * Maps a point on a page to a character index or a caret gap, and widens index ranges to whole
 * words or lines. Nothing is kept between calls: each reads the lines and characters of the page
 * text it is given. The caret search starts from the nearest-character search, then goes from that
 * character to its line to learn which way the text runs.
 */
#include "platform/ui/TextHit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/pdf/PageText.h"

namespace ui {

namespace {

double distanceTo(const gfx::Rect& box, gfx::Point p) {
  // Each axis gives the gap to the box, or 0 between its edges: for x from 10 to 20, a point at 23
  // gives max(-13, 0, 3) = 3.
  const double dx = std::max({box.minX() - p.x, 0.0, p.x - box.maxX()});
  const double dy = std::max({box.minY() - p.y, 0.0, p.y - box.maxY()});
  return std::hypot(dx, dy);
}

gfx::Point centreOf(const gfx::Rect& box) { return {(box.minX() + box.maxX()) / 2, (box.minY() + box.maxY()) / 2}; }

bool isSpace(char32_t code) {
  return code <= 0x20 || code == 0xA0 || (code >= 0x2000 && code <= 0x200B) || code == 0x3000;
}

}  // namespace

int characterNearest(const pdf::PageText& text, gfx::Point point) {
  const auto& lines = text.lines();
  const auto& characters = text.characters();
  int bestLine = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < int(lines.size()); ++i) {
    const double distance = distanceTo(lines[size_t(i)].bounds, point);
    // The strict comparison lets the earlier line win a tie.
    if (distance < bestDistance) {
      bestLine = i;
      bestDistance = distance;
    }
  }
  if (bestLine < 0) return -1;
  int best = -1;
  bestDistance = std::numeric_limits<double>::infinity();
  // Only the chosen line is searched, so a closer character of another line cannot win.
  for (int i = lines[size_t(bestLine)].begin; i < lines[size_t(bestLine)].end; ++i) {
    const double distance = distanceTo(characters[size_t(i)].box, point);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

int caretNearest(const pdf::PageText& text, gfx::Point point) {
  const int nearest = characterNearest(text, point);
  if (nearest < 0) return 0;
  const auto& characters = text.characters();
  const pdf::TextLine& line = text.lines()[size_t(characters[size_t(nearest)].line)];
  // The line's direction runs from its first character to its last; a lone character reads along x.
  const gfx::Point first = centreOf(characters[size_t(line.begin)].box);
  const gfx::Point last = centreOf(characters[size_t(line.end - 1)].box);
  gfx::Point direction{last.x - first.x, last.y - first.y};
  if (direction.x == 0 && direction.y == 0) direction = {1, 0};
  const gfx::Point middle = centreOf(characters[size_t(nearest)].box);
  // Only the sign of this dot product matters, so the direction needs no normalising. In a line
  // running leftwards, direction (-50, 0), a point 3 left of the middle gives 150 and the caret
  // goes after the character.
  const double along = (point.x - middle.x) * direction.x + (point.y - middle.y) * direction.y;
  return along > 0 ? nearest + 1 : nearest;
}

std::pair<int, int> widenRange(const pdf::PageText& text, int begin, int end, SelectionGranularity granularity) {
  const auto& characters = text.characters();
  const int count = int(characters.size());
  begin = std::clamp(begin, 0, count);
  // The lower bound is the clamped begin, so a reversed range such as [7, 3) becomes the empty [7,
  // 7).
  end = std::clamp(end, begin, count);
  if (granularity == SelectionGranularity::characters || begin == end) return {begin, end};
  const auto& lines = text.lines();
  const pdf::TextLine& firstLine = lines[size_t(characters[size_t(begin)].line)];
  const pdf::TextLine& lastLine = lines[size_t(characters[size_t(end - 1)].line)];
  if (granularity == SelectionGranularity::lines) return {firstLine.begin, lastLine.end};
  // Words: a range that starts or ends inside a word takes the whole word; white space stays as it is.
  if (!isSpace(characters[size_t(begin)].code))
    while (begin > firstLine.begin && !isSpace(characters[size_t(begin - 1)].code)) --begin;
  // In "one two", [1, 5) ends inside the second word and grows to [0, 7).
  if (!isSpace(characters[size_t(end - 1)].code))
    while (end < lastLine.end && !isSpace(characters[size_t(end)].code)) ++end;
  return {begin, end};
}

}  // namespace ui
