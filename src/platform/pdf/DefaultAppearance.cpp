/*
 * Turns a /DA string into a font name, size and RGB fill, and writes such a string back. The lexer
 * cuts the text into tokens. The reader collects names and numbers as operands until another token
 * arrives, applies that token if it is an operator it knows with fitting operands, then starts
 * collecting afresh. Later settings overwrite earlier ones, so the result is the state at the end
 * of the text. Escaping on writing mirrors the decoding of names on reading.
 */
#include "platform/pdf/DefaultAppearance.h"

#include <cctype>
#include <utility>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/core/Numbers.h"

namespace pdf {

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// For a name, text is decoded and has no slash; value has meaning only for numbers.
struct Token {
  enum Kind { name, number, op, other } kind;
  std::string text;
  double value = 0;
};

// Splits a content-stream fragment into the tokens a /DA can hold; strings, arrays and dictionaries come out
// as `other` so that they clear the operands.
class Lexer {
 public:
  // Keeps a view, so the text must outlive the lexer.
  explicit Lexer(std::string_view text) : text_(text) {}

  std::optional<Token> next() {
    skipWhiteAndComments();
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '/') return readName();
    if (c == '(') return skipString();
    if (c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}') {
      ++at_;
      return Token{Token::other, std::string(1, c)};
    }
    return readWord();
  }

 private:
  void skipWhiteAndComments() {
    while (at_ < text_.size()) {
      if (isWhite(text_[at_])) {
        ++at_;
      } else if (text_[at_] == '%') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
      } else {
        break;
      }
    }
  }

  Token readName() {
    ++at_;
    std::string name;
    while (at_ < text_.size() && !isWhite(text_[at_]) && !isDelimiter(text_[at_])) {
      // Only # with two hex digits is an escape: "A#20B" gives "A B", while "A#2" stays as
      // written.
      if (text_[at_] == '#' && at_ + 2 < text_.size() && hexValue(text_[at_ + 1]) >= 0 &&
          hexValue(text_[at_ + 2]) >= 0) {
        name += static_cast<char>(hexValue(text_[at_ + 1]) * 16 + hexValue(text_[at_ + 2]));
        at_ += 3;
      } else {
        name += text_[at_++];
      }
    }
    return Token{Token::name, name};
  }

  Token skipString() {
    // Starts on the opening parenthesis, which raises the depth to 1; nested pairs must close
    // before the string ends. An unclosed string takes the rest of the text.
    int depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\\') {
        // Steps over the escaped character so that \) does not close the string. After a final
        // backslash this passes the end, which next() also treats as the end.
        ++at_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    return Token{Token::other, "()"};
  }

  Token readWord() {
    const std::size_t start = at_;
    while (at_ < text_.size() && !isWhite(text_[at_]) && !isDelimiter(text_[at_])) ++at_;
    // Only ")" gets here. Without this step next() would return an empty operator at the same
    // place forever.
    if (at_ == start) ++at_;  // a stray delimiter
    std::string word(text_.substr(start, at_ - start));
    if (auto parsed = core::parseNumber(word)) return Token{Token::number, word, *parsed};
    if (word.size() > 1 && word[0] == '+') {
      if (auto parsed = core::parseNumber(word.substr(1))) return Token{Token::number, word, *parsed};
    }
    return Token{Token::op, word};
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

double clampUnit(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

constexpr std::size_t kOperandsKept = 4;

std::string escapedName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    // The loop's unsigned char makes bytes from 0x80 up compare as large values, so they are
    // escaped too. A literal # must be escaped, or reading could take it for the start of an
    // escape.
    if (c <= 0x20 || c >= 0x7f || c == '#' || isDelimiter(static_cast<char>(c))) {
      out += '#';
      core::appendHex(out, c, 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

DefaultAppearanceReading readDefaultAppearance(std::string_view text) {
  DefaultAppearanceReading result;
  Lexer lexer(text);
  std::vector<Token> operands;
  // Counts from the end, 1 being the last operand. It checks nothing, so numbersOnTop() must have
  // succeeded first.
  auto numberAt = [&](std::size_t fromEnd) { return operands[operands.size() - fromEnd].value; };
  auto numbersOnTop = [&](std::size_t count) {
    if (operands.size() < count) return false;
    for (std::size_t i = 1; i <= count; ++i) {
      if (operands[operands.size() - i].kind != Token::number) return false;
    }
    return true;
  };
  while (auto token = lexer.next()) {
    if (token->kind == Token::name || token->kind == Token::number) {
      // No operator read here takes more than four operands; a long run of numbers keeps only its end.
      if (operands.size() == kOperandsKept) operands.erase(operands.begin());
      operands.push_back(std::move(*token));
      continue;
    }
    if (token->kind == Token::op) {
      const std::string& op = token->text;
      if (op == "Tf" && numbersOnTop(1) && operands.size() >= 2 && operands[operands.size() - 2].kind == Token::name) {
        result.fontResource = operands[operands.size() - 2].text;
        result.fontSize = numberAt(1) > 0 ? numberAt(1) : 0;
      } else if (op == "g" && numbersOnTop(1)) {
        const double grey = clampUnit(numberAt(1));
        result.fill = {grey, grey, grey};
      } else if (op == "rg" && numbersOnTop(3)) {
        result.fill = {clampUnit(numberAt(3)), clampUnit(numberAt(2)), clampUnit(numberAt(1))};
      } else if (op == "k" && numbersOnTop(4)) {
        const double c = numberAt(4), m = numberAt(3), y = numberAt(2), k = numberAt(1);
        // Each ink is combined with black: "0 1 1 0.2 k" gives red 1 * 0.8 = 0.8, green 0 and blue
        // 0.
        result.fill = {clampUnit((1 - c) * (1 - k)), clampUnit((1 - m) * (1 - k)), clampUnit((1 - y) * (1 - k))};
      }
    }
    // Unknown operators clear too: in "0 0 1 RG 0.5 g" the stroke colour's numbers are gone before
    // g is read.
    operands.clear();
  }
  return result;
}

DefaultAppearance parseDefaultAppearance(std::string_view text) {
  const DefaultAppearanceReading reading = readDefaultAppearance(text);
  DefaultAppearance result;
  // An absent name and an empty one become the same here; callers that must tell them apart need
  // the reading itself.
  result.fontResource = reading.fontResource.value_or(std::string());
  result.fontSize = static_cast<float>(reading.fontSize);
  if (reading.fill) {
    const auto& [r, g, b] = *reading.fill;
    result.color = gfx::Rgba{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
  }
  return result;
}

std::string formatDefaultAppearance(std::string_view fontResource, float fontSize, const gfx::Rgba& color) {
  std::string out = "/" + escapedName(fontResource) + " " + core::formatNumber(fontSize) + " Tf ";
  out += core::formatNumber(color.r) + " " + core::formatNumber(color.g) + " " + core::formatNumber(color.b) +
         " rg";
  return out;
}

}  // namespace pdf
