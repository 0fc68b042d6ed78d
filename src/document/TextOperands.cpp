/*
 * Splits a content stream into tokens and records the strings its text operators show, with the
 * font in force at each. Scanner::run drives the pass: skipWhite finds the next token, pending
 * remembers an operand, and word takes bare words, numbers included, and acts on the operators
 * among them. PDF writes operands before their operator, so word can judge an operator only by
 * what the earlier calls left in the scanner's fields. Results hold offsets into the stream, not
 * the strings' bytes.
 */
#include "document/TextOperands.h"

#include <string_view>

namespace document {
namespace {

bool isWhite(std::uint8_t b) {
  return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

bool isDelimiter(std::uint8_t b) {
  return b == '(' || b == ')' || b == '<' || b == '>' || b == '[' || b == ']' || b == '{' || b == '}' || b == '/' ||
         b == '%';
}

bool isHexOrWhite(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F') || isWhite(b);
}

class Scanner {
 public:
  explicit Scanner(core::ByteView bytes) : b_(bytes), n_(static_cast<std::int64_t>(bytes.size())) {}

  TextOperators run() {
    // Every branch below moves i_ past at least the byte at `start`, which is what makes the loop
    // end on malformed input too.
    while (skipWhite()) {
      const std::int64_t start = i_;
      const std::uint8_t c = b_[i_];
      if (c == '(') {
        const std::int64_t end = literalEnd(start);
        pending(Kind::string, start, end);
      } else if (c == '<' && i_ + 1 < n_ && b_[i_ + 1] == '<') {
        i_ += 2;
        pending(Kind::other, start, i_);
      } else if (c == '<') {
        const std::int64_t end = hexEnd(start);
        // A "<" that opens no hexadecimal string is stepped over alone, so the bytes after it are
        // still read as tokens.
        pending(end > 0 ? Kind::string : Kind::other, start, end > 0 ? end : start + 1);
      } else if (c == '/') {
        std::int64_t k = i_ + 1;
        while (k < n_ && !isWhite(b_[k]) && !isDelimiter(b_[k])) ++k;
        pending(Kind::name, start, k);
      } else if (isDelimiter(c)) {
        if (c == '[') arrayStrings_.clear();
        pending(Kind::other, start, (c == '>' && i_ + 1 < n_ && b_[i_ + 1] == '>') ? i_ + 2 : i_ + 1);
      } else {
        std::int64_t k = i_;
        while (k < n_ && !isWhite(b_[k]) && !isDelimiter(b_[k])) ++k;
        word(std::string_view(reinterpret_cast<const char*>(b_.data()) + start, static_cast<std::size_t>(k - start)),
             start, k);
      }
    }
    return result_;
  }

 private:
  enum class Kind { none, string, name, other };

  // A "%" counts as a comment only here, between tokens; one inside a literal string has already
  // been consumed by literalEnd.
  bool skipWhite() {
    while (i_ < n_) {
      if (isWhite(b_[i_])) {
        ++i_;
      } else if (b_[i_] == '%') {
        while (i_ < n_ && b_[i_] != '\n' && b_[i_] != '\r') ++i_;
      } else {
        return true;
      }
    }
    return false;
  }

  // Just past the ")" that balances the "(" at `start`, or the end of the stream.
  std::int64_t literalEnd(std::int64_t start) {
    // For "(a(b)c)" the depth goes 1, 2, 1, 0 and the result is 7 bytes past `start`.
    int depth = 0;
    std::int64_t k = start;
    while (k < n_) {
      const std::uint8_t c = b_[k++];
      if (c == '\\') {
        // The escaped byte is passed unseen, so "\)" does not close the string. A backslash as the
        // last byte takes k beyond n_, which ends the loop and returns n_.
        ++k;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return k;
      }
    }
    return n_;
  }

  // Just past the ">" of a hexadecimal string, or 0 when the bytes are not one.
  std::int64_t hexEnd(std::int64_t start) {
    std::int64_t k = start + 1;
    while (k < n_ && isHexOrWhite(b_[k])) ++k;
    if (k < n_ && b_[k] == '>' && k > start + 1) return k + 1;
    return 0;
  }

  void pending(Kind kind, std::int64_t start, std::int64_t end) {
    // Strings between "[" and a TJ are that array's; anything else keeps its own place in the list.
    if (kind == Kind::string) arrayStrings_.push_back(TextOperand{start, end, font_});
    lastKind_ = kind;
    lastStart_ = start;
    lastEnd_ = end;
    i_ = end;
  }

  // Handles operators and numbers alike. The tests read lastKind_, font_ and arrayStrings_ as the
  // previous tokens left them, so lastKind_ may be reset only at the end.
  void word(std::string_view text, std::int64_t start, std::int64_t end) {
    i_ = end;
    if (text == "Tj" || text == "TJ" || text == "'" || text == "\"") ++result_.showCount;
    // The string has to be the token directly before the operator: in "(a) 5 Tj" the 5 has reset
    // lastKind_, so the operator is counted but no string is recorded.
    if (text == "Tj" && lastKind_ == Kind::string) result_.lastTj = TextOperand{lastStart_, lastEnd_, font_};
    if ((text == "Tj" || text == "'" || text == "\"") && lastKind_ == Kind::string)
      result_.shown.push_back(TextOperand{lastStart_, lastEnd_, font_});
    if (text == "TJ") result_.shown.insert(result_.shown.end(), arrayStrings_.begin(), arrayStrings_.end());
    // A number keeps the collected strings, because it may be spacing within an array: in "[(a)
    // -120 (b)] TJ" the "-120" must not drop "(a)". Another operator ends their use.
    if (text != "TJ" && !text.empty() && text.front() != '-' && !(text.front() >= '0' && text.front() <= '9') &&
        text.front() != '.')
      arrayStrings_.clear();
    // In "/F1 12 Tf" the word "12" finds the name just before it and stores "F1" in fontName_;
    // "Tf" then makes that the current font.
    if (text == "Tf" && fontName_) font_ = *fontName_;
    // The name operand of a coming "Tf" is the name before its size.
    if (lastKind_ == Kind::name && !text.empty() && text != "Tf")
      fontName_ = std::string(reinterpret_cast<const char*>(b_.data()) + lastStart_ + 1,
                              static_cast<std::size_t>(lastEnd_ - lastStart_ - 1));
    else if (text != "Tf")
      fontName_.reset();
    if (text == "BI") skipInlineImage();
    lastKind_ = Kind::none;
  }

  // Inline image data is binary: skip to the "EI" that follows white space.
  void skipInlineImage() {
    while (i_ + 2 < n_) {
      // White space is needed on both sides, so "EI" within a longer run of bytes does not end the
      // image. The test for the stream's end comes first to keep b_[i_ + 3] in range.
      if (isWhite(b_[i_]) && b_[i_ + 1] == 'E' && b_[i_ + 2] == 'I' && (i_ + 3 == n_ || isWhite(b_[i_ + 3]))) {
        i_ += 3;
        return;
      }
      ++i_;
    }
    // Without an end mark the rest counts as image data and the scan stops.
    i_ = n_;
  }

  core::ByteView b_;
  std::int64_t n_;
  std::int64_t i_ = 0;
  Kind lastKind_ = Kind::none;
  std::int64_t lastStart_ = 0;
  std::int64_t lastEnd_ = 0;
  std::optional<std::string> fontName_;
  std::string font_;
  std::vector<TextOperand> arrayStrings_;
  TextOperators result_;
};

}  // namespace

TextOperators scanTextOperators(core::ByteView stream) {
  return Scanner(stream).run();
}

std::optional<std::pair<std::int64_t, std::int64_t>> lastTextOperandRange(core::ByteView stream) {
  const auto found = scanTextOperators(stream).lastTj;
  if (!found) return std::nullopt;
  return std::make_pair(found->begin, found->end);
}

}  // namespace document
