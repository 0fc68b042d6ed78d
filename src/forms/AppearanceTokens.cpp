/*
 * Splits the bytes of a content stream into numbers, names, strings, arrays and operators in one
 * forward pass. Scanner holds the position and hands each piece to a TokenReader, whose answer can
 * end the scan. TokenBuilder is the reader behind both tokenize functions: it copies the pieces
 * into Tokens and holds back array elements until their array closes. readTokens serves a caller's
 * own reader without building Tokens. The text a reader receives is a view into the source or into
 * a reused buffer, so it must be copied if it is needed after the call.
 */
#include "forms/AppearanceTokens.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/core/InputLimits.h"

namespace forms::AppearanceReplay {
namespace {

Token makeToken(Token::Kind kind) {
  Token t;
  t.kind = kind;
  return t;
}

bool isWhite(std::uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Good for one pass over one source: the position only moves forward, and the source's bytes must
// outlive the scanner.
class Scanner {
 public:
  explicit Scanner(core::ByteView source) : s_(source) {}

  // Reads tokens up to the end, or (inside an array) up to and including its "]", handing each to the
  // reader; false as soon as the reader asks to stop.
  bool scan(int depth, bool insideArray, TokenReader& reader) {
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_];
      if (c == '%') {
        while (at_ < s_.size() && s_[at_] != '\n' && s_[at_] != '\r') ++at_;
      } else if (isWhite(c)) {
        ++at_;
      } else if (c == '(') {
        ++at_;
        literalString();
        if (!reader.string(bytes_)) return false;
      } else if (c == '<' && at_ + 1 < s_.size() && s_[at_ + 1] != '<') {
        ++at_;
        hexString();
        if (!reader.string(bytes_)) return false;
      } else if (c == '/') {
        ++at_;
        if (!reader.name(name(insideArray))) return false;
      } else if (c == '[') {
        ++at_;
        reader.arrayStart();
        // The limit bounds the recursion. The stream itself is depth 0, so kContentArrayDepth
        // nested arrays are read and one nested deeper is skipped.
        if (depth < core::limits::kContentArrayDepth) {
          scan(depth + 1, true, reader);
        } else {
          // arrayStart has already been reported, so the reader sees the skipped array as an empty
          // one.
          skipArray();
        }
        // Also reached when the array was skipped or the data ended before its "]", so every
        // arrayStart gets its arrayEnd and a reader's nesting count stays balanced.
        if (!reader.arrayEnd()) return false;
      } else if (c == ']' && insideArray) {
        ++at_;
        return true;
      } else if (isDigit(c) || c == '.' ||
                 ((c == '+' || c == '-') && at_ + 1 < s_.size() && (isDigit(s_[at_ + 1]) || s_[at_ + 1] == '.'))) {
        if (!reader.number(number())) return false;
      } else {
        // Takes at least one byte whatever it is, which keeps the loop moving on bytes no other
        // branch accepts. Inside an array the word is read and dropped, so "null" there is no
        // element.
        const std::string_view text = op(insideArray);
        if (!insideArray && !reader.op(text)) return false;
      }
    }
    return true;
  }

 private:
  // The string's bytes go to bytes_.
  void literalString() {
    std::string& bytes = bytes_;
    bytes.clear();
    // Counts unescaped parentheses open inside the string; balanced ones belong to the text, so
    // "(a(b)c)" gives a(b)c. If the data ends first, the bytes read so far are the string.
    int nesting = 0;
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_++];
      if (c == ')') {
        if (nesting == 0) return;
        --nesting;
        bytes.push_back(char(c));
      } else if (c == '(') {
        ++nesting;
        bytes.push_back(char(c));
      } else if (c == '\\') {
        if (at_ >= s_.size()) return;
        const std::uint8_t e = s_[at_++];
        switch (e) {
          case 'n': bytes.push_back('\n'); break;
          case 'r': bytes.push_back('\r'); break;
          case 't': bytes.push_back('\t'); break;
          case 'b': bytes.push_back('\b'); break;
          case 'f': bytes.push_back('\f'); break;
          case '\n': break;
          case '\r':
            // A backslash before a line end continues the line and adds no byte; CR LF counts as
            // one line end.
            if (at_ < s_.size() && s_[at_] == '\n') ++at_;
            break;
          default:
            if (e >= '0' && e <= '7') {
              int value = e - '0';
              // Takes one to three octal digits: \101 gives 65, and \53 followed by a letter gives
              // 43.
              for (int n = 1; n < 3 && at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '7'; ++n)
                value = value * 8 + (s_[at_++] - '0');
              // Three digits can exceed a byte: \777 is 511, and its low eight bits give 255.
              bytes.push_back(char(value & 0xFF));
            } else {
              // Covers the escaped parentheses and backslash; before any other character the
              // backslash is simply dropped.
              bytes.push_back(char(e));
            }
        }
      } else {
        bytes.push_back(char(c));
      }
    }
    return;
  }

  void hexString() {
    std::string& digits = digits_;
    digits.clear();
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_++];
      if (c == '>') break;
      if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
      digits.push_back(char(c));
    }
    // A missing last digit counts as 0: <414> gives the bytes 0x41 and 0x40.
    if (digits.size() % 2) digits.push_back('0');
    std::string& bytes = bytes_;
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int hi = hexValue(std::uint8_t(digits[i]));
      const int lo = hexValue(std::uint8_t(digits[i + 1]));
      // Characters that are no hex digits still take their place in a pair, and such a pair gives
      // no byte; the pairs after it keep their alignment.
      if (hi >= 0 && lo >= 0) bytes.push_back(char(hi * 16 + lo));
    }
  }

  // Inside an array a "]" closes the array, so it ends names and operators there too.
  std::string_view name(bool insideArray) {
    // The scan has already passed the "/", so the name comes without it and is empty when a
    // delimiter follows at once. The bytes are kept as written: a "#20" is not decoded.
    const std::size_t start = at_;
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_];
      if (isWhite(c) || c == '(' || c == '/' || c == '<' || c == '[' || (insideArray && c == ']')) break;
      ++at_;
    }
    return view(start);
  }

  double number() {
    // The first byte, perhaps a sign, is taken unchecked because scan has tested it. A later sign
    // ends the number, so "12-5" reads as 12 and then -5.
    const std::size_t start = at_++;
    while (at_ < s_.size() && (isDigit(s_[at_]) || s_[at_] == '.')) ++at_;
    // Read in place: every operand of every appearance stream passes here.
    const char* first = reinterpret_cast<const char*>(s_.data()) + start;
    const char* last = reinterpret_cast<const char*>(s_.data()) + at_;
    // from_chars accepts a leading minus but no plus.
    if (*first == '+') ++first;
    if (const auto simple = shortDecimal(first, last)) return *simple;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // A malformed number such as "1.2.3" or a lone "." counts as 0 and is still handed over, so
    // the operator after it finds the expected number of operands.
    return error == std::errc() && end == last ? value : 0;
  }

  // A number of at most 15 digits and one point, the usual operand, as from_chars reads it: the digits and
  // the power of ten are exact doubles, so their quotient is the correctly rounded value. Nothing for any
  // other spelling.
  static std::optional<double> shortDecimal(const char* first, const char* last) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = first < last && *first == '-';
    if (negative) ++first;
    std::int64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (const char* c = first; c < last; ++c) {
      if (*c == '.') {
        if (point) return std::nullopt;
        point = true;
        continue;
      }
      // Leading zeros count towards the 15 too. The limit keeps the digits below 2^53 and the
      // decimals within kPowers.
      if (*c < '0' || *c > '9' || ++count > 15) return std::nullopt;
      digits = digits * 10 + (*c - '0');
      if (point) ++decimals;
    }
    if (count == 0) return std::nullopt;
    // "-12.50" arrives here with digits 1250 and decimals 2, giving 12.5 and then -12.5; "4." has
    // no decimals and is divided by 1.
    const double value = double(digits) / kPowers[decimals];
    return negative ? -value : value;
  }

  std::string_view op(bool insideArray) {
    const std::size_t start = at_++;
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_];
      // An operator needs no space before its neighbour: "BT/F1" gives the operator BT and then
      // the name F1.
      if (isWhite(c) || isDigit(c) || c == '(' || c == '.' || c == '/' || c == '<' || c == '[' ||
          (insideArray && c == ']'))
        break;
      ++at_;
    }
    return view(start);
  }

  std::string_view view(std::size_t start) const {
    return {reinterpret_cast<const char*>(s_.data()) + start, at_ - start};
  }

  // Passes over an array too deep to read, up to its matching "]", strings included.
  void skipArray() {
    // Starts at 1 because scan has already passed the opening "[".
    int open = 1;
    while (at_ < s_.size() && open > 0) {
      const std::uint8_t c = s_[at_];
      if (c == '(') {
        ++at_;
        // Read only to get past it, so that a bracket inside the string, as in "(])", is not
        // counted.
        literalString();
      } else if (c == '<' && at_ + 1 < s_.size() && s_[at_ + 1] != '<') {
        ++at_;
        hexString();
      } else {
        if (c == '[') ++open;
        if (c == ']') --open;
        ++at_;
      }
    }
  }

  core::ByteView s_;
  std::size_t at_ = 0;
  std::string bytes_;   // the last string read
  std::string digits_;  // the hex digits of the last hex string
};

// Makes Tokens of what the scanner reads, arrays with their elements.
class TokenBuilder final : public TokenReader {
 public:
  // Keeps a reference to the callback, which must outlive the builder.
  explicit TokenBuilder(const std::function<bool(Token&&)>& each) : each_(each) {}

  bool number(double value) override {
    Token t = makeToken(Token::Kind::number);
    t.number = value;
    return emit(std::move(t));
  }
  bool name(std::string_view text) override { return emit(textToken(Token::Kind::name, text)); }
  bool string(std::string_view bytes) override { return emit(textToken(Token::Kind::string, bytes)); }
  bool op(std::string_view text) override { return emit(textToken(Token::Kind::op, text)); }
  void arrayStart() override { open_.emplace_back(); }
  bool arrayEnd() override {
    Token array = makeToken(Token::Kind::array);
    // The finished list leaves open_ before emit runs, so emit sees the enclosing level: in "[1
    // [2] 3]" the inner array becomes the second element of the outer one. Emitted before the pop,
    // it would land in its own list.
    array.elements = std::move(open_.back());
    open_.pop_back();
    return emit(std::move(array));
  }

 private:
  static Token textToken(Token::Kind kind, std::string_view text) {
    Token t = makeToken(kind);
    // Copies the text, since a string's view points into a buffer the scanner overwrites with the
    // next string.
    t.text.assign(text);
    return t;
  }
  // Inside an array the token is an element; only whole tokens of the stream go to the caller.
  bool emit(Token&& t) {
    if (open_.empty()) return each_(std::move(t));
    open_.back().push_back(std::move(t));
    // Elements never stop the scan; the callback is asked only when the outermost array is
    // complete.
    return true;
  }

  const std::function<bool(Token&&)>& each_;
  std::vector<std::vector<Token>> open_;  // arrays being read, innermost last
};

}  // namespace

std::vector<Token> tokenize(core::ByteView source) {
  std::vector<Token> out;
  tokenize(source, [&out](Token&& t) {
    out.push_back(std::move(t));
    return true;
  });
  return out;
}

void tokenize(core::ByteView source, const std::function<bool(Token&&)>& each) {
  TokenBuilder builder(each);
  readTokens(source, builder);
}

void readTokens(core::ByteView source, TokenReader& reader) { Scanner(source).scan(0, false, reader); }

}  // namespace forms::AppearanceReplay
