#include "raster/ContentToken.h"

#include <QString>

#include "platform/core/Numbers.h"
#include "platform/core/InputLimits.h"

namespace raster {
namespace {

bool isWhite(unsigned char b) { return b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32; }
// ")", ">", "]", "{" and "}" do not end a word: content writers put them only where no word runs on.
bool isDelimiter(unsigned char b) { return isWhite(b) || b == '%' || b == '(' || b == '/' || b == '<' || b == '['; }
bool isDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool isOctal(unsigned char b) { return b >= '0' && b <= '7'; }

std::optional<int> hexValue(unsigned char b) {
  if (isDigit(b)) return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return std::nullopt;
}

unsigned char at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// Whether a number starts at i: a digit or ".", or a sign followed by one.
bool startsNumber(std::string_view text, std::size_t i) {
  const unsigned char b = at(text, i);
  if (isDigit(b) || b == '.') return true;
  if ((b == '+' || b == '-') && i + 1 < text.size()) return isDigit(at(text, i + 1)) || at(text, i + 1) == '.';
  return false;
}

// A literal string after its "(": balanced parentheses nest, the first unbalanced unescaped ")" ends it.
core::Bytes readLiteralBytes(std::string_view text, std::size_t& pos) {
  core::Bytes out;
  int depth = 1;
  while (pos < text.size()) {
    const unsigned char b = at(text, pos++);
    if (b == '(') {
      ++depth;
    } else if (b == ')') {
      if (--depth == 0) return out;
    } else if (b == '\\') {
      if (pos >= text.size()) return out;
      const unsigned char e = at(text, pos++);
      switch (e) {
        case 'n': out.push_back(10); continue;
        case 'r': out.push_back(13); continue;
        case 't': out.push_back(9); continue;
        case 'b': out.push_back(8); continue;
        case 'f': out.push_back(12); continue;
        case '\n': continue;
        case '\r':
          if (pos < text.size() && at(text, pos) == '\n') ++pos;
          continue;
        default: break;
      }
      if (isOctal(e)) {
        unsigned value = e - '0';
        for (int digits = 1; digits < 3 && pos < text.size() && isOctal(at(text, pos)); ++digits) {
          value = value * 8 + (at(text, pos++) - '0');
        }
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));  // "\777" wraps to 255
      } else {
        out.push_back(e);
      }
      continue;
    }
    out.push_back(b);
  }
  return out;
}

// One pair of a hexadecimal string read the lenient way: a sign reads as the number's sign, so "+F" is 15
// and "-0" is 0; any other pair that is not a number from 0 to 255 is dropped.
std::optional<std::uint8_t> hexPair(unsigned char high, unsigned char low) {
  const auto h = hexValue(high);
  const auto l = hexValue(low);
  if (h && l) return static_cast<std::uint8_t>(*h * 16 + *l);
  if (high == '+' && l) return static_cast<std::uint8_t>(*l);
  if (high == '-' && low == '0') return 0;
  return std::nullopt;
}

core::Bytes readHexBytes(std::string_view text, std::size_t& pos) {
  std::string digits;
  while (pos < text.size()) {
    const unsigned char b = at(text, pos++);
    if (b == '>') break;
    if (b == 9 || b == 10 || b == 13 || b == 32) continue;  // NUL and form feed are kept, and spoil their pair
    digits.push_back(static_cast<char>(b));
  }
  if (digits.size() % 2 != 0) digits.push_back('0');
  core::Bytes out;
  out.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    if (auto byte = hexPair(static_cast<unsigned char>(digits[i]), static_cast<unsigned char>(digits[i + 1]))) {
      out.push_back(*byte);
    }
  }
  return out;
}

// The end of an array whose "[" is just before pos: the "]" that brings the bracket depth to 0, brackets
// inside strings counted too; the end of the text when there is none. Returns the index of that "]".
std::size_t arrayEnd(std::string_view text, std::size_t pos) {
  std::size_t depth = 1;
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '[') {
      ++depth;
    } else if (text[pos] == ']' && --depth == 0) {
      return pos;
    }
  }
  return text.size();
}

}  // namespace

std::string decodeTokenText(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    }
  }
  return std::string(bytes);
}

std::optional<ContentToken> ContentTokenizer::next() {
  while (pos_ < text_.size()) {
    std::optional<ContentToken> token = readToken();
    if (!token) continue;
    // Operators have no place inside an array.
    if (depth_ > 0 && std::holds_alternative<ContentOperator>(*token)) continue;
    return token;
  }
  return std::nullopt;
}

// Reads what starts at pos_; nothing for white space and comments.
std::optional<ContentToken> ContentTokenizer::readToken() {
  const unsigned char b = at(text_, pos_);
  if (isWhite(b)) {
    ++pos_;
    return std::nullopt;
  }
  if (b == '%') {
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    return std::nullopt;
  }
  if (b == '(') {
    ++pos_;
    return ContentBytes{readLiteralBytes(text_, pos_)};
  }
  if (b == '<' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '<') {
    ++pos_;
    return ContentBytes{readHexBytes(text_, pos_)};
  }
  if (b == '[') {
    ++pos_;
    return readArray();
  }
  if (b == '/') {
    ++pos_;
    return ContentName{decodeTokenText(readWord(true))};
  }
  if (startsNumber(text_, pos_)) {
    const std::size_t start = pos_++;
    while (pos_ < text_.size() && (isDigit(at(text_, pos_)) || text_[pos_] == '.')) ++pos_;
    // Text such as "1.2.3", "." or "-." is no number and reads as 0.
    return ContentNumber{core::parseNumber(text_.substr(start, pos_ - start)).value_or(0)};
  }
  return ContentOperator{decodeTokenText(readWord(false))};
}

ContentArray ContentTokenizer::readArray() {
  const std::size_t start = pos_;
  const std::size_t end = arrayEnd(text_, start);
  pos_ = end < text_.size() ? end + 1 : end;
  const int depth = depth_ + 1;
  if (depth > core::limits::kContentArrayDepth) return ContentArray{{}, depth};
  return ContentArray{text_.substr(start, end - start), depth};
}

// A name runs to the next delimiter; an operator keeps its first byte and also stops before a number.
std::string_view ContentTokenizer::readWord(bool isName) {
  const std::size_t start = pos_;
  if (!isName) ++pos_;
  while (pos_ < text_.size()) {
    const unsigned char b = at(text_, pos_);
    if (isDelimiter(b)) break;
    if (!isName && startsNumber(text_, pos_)) break;
    ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

namespace {

std::vector<ExpandedToken> expand(ContentTokenizer tokenizer) {
  std::vector<ExpandedToken> out;
  while (auto token = tokenizer.next()) {
    ExpandedToken& added = out.emplace_back();
    if (auto* array = std::get_if<ContentArray>(&*token)) {
      added.value.emplace<std::vector<ExpandedToken>>(expand(ContentTokenizer(*array)));
    } else if (auto* number = std::get_if<ContentNumber>(&*token)) {
      added.value.emplace<ContentNumber>(*number);
    } else if (auto* name = std::get_if<ContentName>(&*token)) {
      added.value.emplace<ContentName>(std::move(*name));
    } else if (auto* bytes = std::get_if<ContentBytes>(&*token)) {
      added.value.emplace<ContentBytes>(std::move(*bytes));
    } else {
      added.value.emplace<ContentOperator>(std::move(std::get<ContentOperator>(*token)));
    }
  }
  return out;
}

}  // namespace

std::vector<ExpandedToken> tokenizeContent(std::string_view text) { return expand(ContentTokenizer(text)); }

bool operator==(const ExpandedToken& a, const ExpandedToken& b) { return a.value == b.value; }

}  // namespace raster
