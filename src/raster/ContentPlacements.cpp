/*
 * Splits content text into words in one forward pass, handing each name and operator to a callback
 * with the numbers gathered since the last call, and uses this to record a rectangle wherever "Do"
 * comes after a name. The scanner's skipping methods move its position past strings, arrays and
 * dictionaries and leave the gathered numbers alone. The placement callback carries the matrix,
 * its saved copies and the latest name from call to call, so it depends on words arriving in
 * content order.
 */
#include "raster/ContentPlacements.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/gfx/Affine.h"

namespace raster {
namespace {

bool isWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isDelimiter(char c) { return isWhite(c) || c == '%' || c == '(' || c == '/' || c == '<' || c == '['; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsNumber(char c) { return isDigit(c) || c == '.'; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The words handed out are slices of the scanned text, and the number list is emptied after each
  // call: a handler copies what it keeps.
  void run(const ContentTokenHandler& handler) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isWhite(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else if (c == '(') {
        skipLiteralString();
      } else if (c == '/') {
        ++pos_;
        handler("name", word(), numbers_);
        numbers_.clear();
      } else if (c == '<') {
        skipAngled();
      } else if (c == '[') {
        skipArray();
      } else if (startsNumber(c) || ((c == '+' || c == '-') && pos_ + 1 < text_.size() &&
                                     startsNumber(text_[pos_ + 1]))) {
        numbers_.push_back(number());
      } else {
        // Taking the first character before word() runs moves every pass on; the operator is cut
        // from `start` because word() returns only the rest.
        const std::size_t start = pos_++;
        word();
        handler(text_.substr(start, pos_ - start), {}, numbers_);
        numbers_.clear();
      }
    }
  }

 private:
  // Up to the next delimiter or the end.
  std::string_view word() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !isDelimiter(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void skipLiteralString() {
    // Becomes 1 on the opening parenthesis itself: "(a(b)c)" takes it through 1, 2, 1, 0.
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '\\') {
        ++pos_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return;
      }
    }
    // A backslash as the last character steps one past the end.
    pos_ = std::min(pos_, text_.size());
  }

  // "<<": a dictionary, up to where its first ">" closes the count; "<": a hexadecimal string.
  void skipAngled() {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '<') {
      ++pos_;
      int depth = 1;
      while (pos_ < text_.size() && depth > 0) {
        const char c = text_[pos_++];
        if (c == '<') ++depth;
        if (c == '>') --depth;
      }
      return;
    }
    while (pos_ < text_.size() && text_[pos_++] != '>') {
    }
  }

  void skipArray() {
    ++pos_;
    int depth = 1;
    while (pos_ < text_.size() && depth >= 1) {
      const char c = text_[pos_];
      if (c == '(') {
        skipLiteralString();
        // Brackets inside a string must not count: in "[(]) 5]" the first "]" is text and the
        // second closes the array.
        continue;
      }
      ++pos_;
      if (c == '[') ++depth;
      if (c == ']') --depth;
    }
  }

  double number() {
    const std::size_t start = pos_;
    if (text_[pos_] == '+' || text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    }
    // from_chars reads no leading "+".
    std::size_t first = start + (text_[start] == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(text_.data() + first, text_.data() + pos_, value);
    // A lone "." or a value out of range still takes its place among the operands, as 0.
    if (error != std::errc() || end != text_.data() + pos_) return 0;
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<double> numbers_;
};

gfx::Rect unitSquareBounds(const gfx::Affine& matrix) {
  // All four corners are needed, since the matrix may turn or slant the square: 0 1 -1 0 0 0 gives
  // x from -1 to 0 and y from 0 to 1.
  const gfx::Point corners[] = {matrix.apply(gfx::Point{0, 0}), matrix.apply(gfx::Point{1, 0}),
                                matrix.apply(gfx::Point{0, 1}), matrix.apply(gfx::Point{1, 1})};
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const gfx::Point& p : corners) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  return gfx::Rect::fromEdges(minX, minY, maxX, maxY);
}

}  // namespace

void scanContentTokens(std::string_view content, const ContentTokenHandler& handler) {
  Scanner(content).run(handler);
}

std::vector<gfx::Rect> imagePlacements(std::string_view content) {
  gfx::Affine current;
  std::vector<gfx::Affine> stack;
  std::string pendingName;
  std::vector<gfx::Rect> placements;
  scanContentTokens(content, [&](std::string_view word, std::string_view name, const std::vector<double>& numbers) {
    if (word == "q") {
      stack.push_back(current);
    } else if (word == "Q") {
      if (!stack.empty()) {
        current = stack.back();
        stack.pop_back();
      }
    } else if (word == "cm") {
      // The last six numbers count and earlier ones are ignored; with fewer than six the matrix
      // stays as it was.
      if (numbers.size() < 6) return;
      const double* m = numbers.data() + numbers.size() - 6;
      current = gfx::Affine{m[0], m[1], m[2], m[3], m[4], m[5]}.concatenating(current);
    } else if (word == "Do") {
      if (!pendingName.empty()) placements.push_back(unitSquareBounds(current));
    } else if (word == "name") {
      // A lone slash, or an operator spelled "name", arrives with an empty name and must not
      // replace the last one.
      if (!name.empty()) pendingName = name;
    }
  });
  return placements;
}

}  // namespace raster
