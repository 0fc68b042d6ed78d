#include "forms/AppearanceTokens.h"

#include <charconv>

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

class Scanner {
 public:
  explicit Scanner(core::ByteView source) : s_(source) {}

  // Reads tokens up to the end, or (inside an array) up to and including its "]", handing each to `emit`;
  // stops as soon as `emit` returns false.
  template <class Emit>
  void scan(int depth, bool insideArray, Emit&& emit) {
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_];
      if (c == '%') {
        while (at_ < s_.size() && s_[at_] != '\n' && s_[at_] != '\r') ++at_;
      } else if (isWhite(c)) {
        ++at_;
      } else if (c == '(') {
        ++at_;
        if (!emit(stringToken(literalString()))) return;
      } else if (c == '<' && at_ + 1 < s_.size() && s_[at_ + 1] != '<') {
        ++at_;
        if (!emit(stringToken(hexString()))) return;
      } else if (c == '/') {
        ++at_;
        if (!emit(nameToken(insideArray))) return;
      } else if (c == '[') {
        ++at_;
        Token array = makeToken(Token::Kind::array);
        if (depth < kMaxArrayDepth) {
          for (Token& t : tokens(depth + 1, true))
            if (t.kind != Token::Kind::op) array.elements.push_back(std::move(t));
        } else {
          skipArray();
        }
        if (!emit(std::move(array))) return;
      } else if (c == ']' && insideArray) {
        ++at_;
        return;
      } else if (isDigit(c) || c == '.' ||
                 ((c == '+' || c == '-') && at_ + 1 < s_.size() && (isDigit(s_[at_ + 1]) || s_[at_ + 1] == '.'))) {
        if (!emit(numberToken())) return;
      } else {
        if (!emit(operatorToken(insideArray))) return;
      }
    }
  }

  std::vector<Token> tokens(int depth, bool insideArray) {
    std::vector<Token> out;
    scan(depth, insideArray, [&out](Token&& t) {
      out.push_back(std::move(t));
      return true;
    });
    return out;
  }

 private:
  static Token stringToken(std::string bytes) {
    Token t = makeToken(Token::Kind::string);
    t.text = std::move(bytes);
    return t;
  }

  std::string literalString() {
    std::string bytes;
    int nesting = 0;
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_++];
      if (c == ')') {
        if (nesting == 0) return bytes;
        --nesting;
        bytes.push_back(char(c));
      } else if (c == '(') {
        ++nesting;
        bytes.push_back(char(c));
      } else if (c == '\\') {
        if (at_ >= s_.size()) return bytes;
        const std::uint8_t e = s_[at_++];
        switch (e) {
          case 'n': bytes.push_back('\n'); break;
          case 'r': bytes.push_back('\r'); break;
          case 't': bytes.push_back('\t'); break;
          case 'b': bytes.push_back('\b'); break;
          case 'f': bytes.push_back('\f'); break;
          case '\n': break;
          case '\r':
            if (at_ < s_.size() && s_[at_] == '\n') ++at_;
            break;
          default:
            if (e >= '0' && e <= '7') {
              int value = e - '0';
              for (int n = 1; n < 3 && at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '7'; ++n)
                value = value * 8 + (s_[at_++] - '0');
              bytes.push_back(char(value & 0xFF));
            } else {
              bytes.push_back(char(e));
            }
        }
      } else {
        bytes.push_back(char(c));
      }
    }
    return bytes;
  }

  std::string hexString() {
    std::string digits;
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_++];
      if (c == '>') break;
      if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
      digits.push_back(char(c));
    }
    if (digits.size() % 2) digits.push_back('0');
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int hi = hexValue(std::uint8_t(digits[i]));
      const int lo = hexValue(std::uint8_t(digits[i + 1]));
      if (hi >= 0 && lo >= 0) bytes.push_back(char(hi * 16 + lo));
    }
    return bytes;
  }

  // Inside an array a "]" closes the array, so it ends names and operators there too.
  Token nameToken(bool insideArray) {
    Token t = makeToken(Token::Kind::name);
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_];
      if (isWhite(c) || c == '(' || c == '/' || c == '<' || c == '[' || (insideArray && c == ']')) break;
      t.text.push_back(char(c));
      ++at_;
    }
    return t;
  }

  Token numberToken() {
    const std::size_t start = at_++;
    while (at_ < s_.size() && (isDigit(s_[at_]) || s_[at_] == '.')) ++at_;
    // Read in place: every operand of every appearance stream passes here.
    const char* first = reinterpret_cast<const char*>(s_.data()) + start;
    const char* last = reinterpret_cast<const char*>(s_.data()) + at_;
    Token t = makeToken(Token::Kind::number);
    if (*first == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last) t.number = value;
    return t;
  }

  Token operatorToken(bool insideArray) {
    Token t = makeToken(Token::Kind::op);
    t.text.push_back(char(s_[at_++]));
    while (at_ < s_.size()) {
      const std::uint8_t c = s_[at_];
      if (isWhite(c) || isDigit(c) || c == '(' || c == '.' || c == '/' || c == '<' || c == '[' ||
          (insideArray && c == ']'))
        break;
      t.text.push_back(char(c));
      ++at_;
    }
    return t;
  }

  // Passes over an array too deep to read, up to its matching "]", strings included.
  void skipArray() {
    int open = 1;
    while (at_ < s_.size() && open > 0) {
      const std::uint8_t c = s_[at_];
      if (c == '(') {
        ++at_;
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
};

}  // namespace

std::vector<Token> tokenize(core::ByteView source) { return Scanner(source).tokens(0, false); }

void tokenize(core::ByteView source, const std::function<bool(Token&&)>& each) { Scanner(source).scan(0, false, each); }

}  // namespace forms::AppearanceReplay
