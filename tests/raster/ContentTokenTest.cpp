/*
 * Checks how page content is split into tokens. tokenizeContent reads a whole string and expands
 * arrays into nested lists, while ContentTokenizer hands out one token at a time and leaves an
 * array as raw text. The small builder functions spell the expected tokens, and describe turns
 * token lists into text for failure messages.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "raster/ContentToken.h"

namespace raster {
namespace {

using Tokens = std::vector<ExpandedToken>;

ExpandedToken num(double v) { return {ContentNumber{v}}; }
ExpandedToken name(std::string v) { return {ContentName{std::move(v)}}; }
ExpandedToken op(std::string v) { return {ContentOperator{std::move(v)}}; }
ExpandedToken bytes(std::string v) { return {ContentBytes{core::bytesOf(v)}}; }
// This overload takes byte values, for results that are awkward to write as a string literal.
ExpandedToken bytes(std::initializer_list<std::uint8_t> v) { return {ContentBytes{core::Bytes(v)}}; }
ExpandedToken array(Tokens v) { return {std::move(v)}; }

// Declared ahead because the two overloads call each other: a token that holds an array describes
// its list, and the list describes its tokens.
std::string describe(const Tokens& tokens);
std::string describe(const ExpandedToken& token) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ContentNumber>) return "num(" + std::to_string(v.value) + ")";
        if constexpr (std::is_same_v<T, ContentName>) return "name(" + v.value + ")";
        if constexpr (std::is_same_v<T, ContentOperator>) return "op(" + v.value + ")";
        if constexpr (std::is_same_v<T, ContentBytes>) {
          std::string s = "bytes(";
          // Bytes print as decimal numbers, so control characters and bytes above 127 stay
          // readable.
          for (auto b : v.value) s += std::to_string(b) + " ";
          return s + ")";
        }
        if constexpr (std::is_same_v<T, Tokens>) return "array[" + describe(v) + "]";
      },
      token.value);
}
std::string describe(const Tokens& tokens) {
  std::string s;
  for (const auto& t : tokens) s += describe(t) + " ";
  return s;
}

struct Case {
  const char* label;
  std::string content;
  Tokens expected;
};

// Malformed input never stops the reading; it gives a replacement value, is dropped or becomes an
// operator. A missing closer ends its string or array at the end of the text.
TEST(ContentTokens, ReadLikePageContent) {
  // Octal 777 is 511, of which the low eight bits, 255, remain. A lone last hex digit is the high
  // half of a byte, so 486 gives 72 and 96. In <</Type>> the second < opens a hex string: /T and
  // yp are dropped as pairs, and the e left over gives E0. A signed pair counts if its value is
  // not negative, so +F gives 15 and -0 gives 0, while -1 is dropped. An array ends at its
  // matching bracket even inside a string, which is why (a]) leaves a stray parenthesis behind.
  const Case cases[] = {
      {"name, number, operator", "/F1 12 Tf", {name("F1"), num(12), op("Tf")}},
      {"escaped parenthesis", "(a\\)b)", {bytes("a)b")}},
      {"balanced parentheses nest", "(a(b)c)", {bytes("a(b)c")}},
      {"unbalanced tail becomes an operator", "(a\\(b)c)", {bytes("a(b"), op("c)")}},
      {"octal 101", "(\\101)", {bytes("A")}},
      {"octal stops after three digits", "(\\0053)", {bytes({5, '3'})}},
      {"octal wraps", "(\\777)", {bytes({255})}},
      {"line continuation", "(a\\\nb\\\r\nc\\\rd)", {bytes("abcd")}},
      {"escapes", "(\\n\\r\\t\\b\\f\\\\\\q)", {bytes({10, 13, 9, 8, 12, '\\', 'q'})}},
      {"backslash at the end", "(ab\\", {bytes("ab")}},
      {"unterminated literal", "(abc", {bytes("abc")}},
      {"byte 233 in a string", "(\xE9)Tj", {bytes({233}), op("Tj")}},
      {"hex with spaces", "<48 65 6C>", {bytes({72, 101, 108})}},
      {"hex with an odd digit", "<486>", {bytes({72, 96})}},
      {"non-hex pair dropped", "<4G41>", {bytes({65})}},
      {"signed hex pairs", "<+F-0-1+G>", {bytes({15, 0})}},
      {"NUL and form feed spoil their pair", std::string("<4\0" "41\f>", 7), {bytes({0x41})}},
      {"unterminated hex", "<41", {bytes("A")}},
      {"<< gives an operator and a hex string", "<</Type>>", {op("<"), bytes({0xE0}), op(">")}},
      {"< at the end", "1 <", {num(1), op("<")}},
      {"text array", "[(A) -120 (B)] TJ", {array({bytes("A"), num(-120), bytes("B")}), op("TJ")}},
      {"operators dropped in arrays", "[1 2 Td]", {array({num(1), num(2)})}},
      {"nested arrays", "[[1] [[2]]]", {array({array({num(1)}), array({array({num(2)})})})}},
      {"missing ]", "[(A) 1 Tj", {array({bytes("A"), num(1)})}},
      {"bracket inside a string counts", "[(a]) 5] TJ", {array({bytes("a")}), op(")"), num(5), op("]"), op("TJ")}},
      {"-.5", "-.5", {num(-0.5)}},
      {"lone plus", "+ ", {op("+")}},
      {"5.", "5.", {num(5)}},
      {"1.2.3", "1.2.3", {num(0)}},
      {"lone point", ". -.", {num(0), num(0)}},
      {"d0", "d0", {op("d"), num(0)}},
      {"T* and quote", "T*'\"", {op("T*'\"")}},
      {"operator stops before a signed number", "Tc-1", {op("Tc"), num(-1)}},
      {"comment", "% a comment (x) Tj\n(s) Tj", {bytes("s"), op("Tj")}},
      {"comment to the end", "1 % trailing", {num(1)}},
      {"empty names", "/ /(x)", {name(""), name(""), bytes("x")}},
      {"closers belong to words", "/F1) Tf}", {name("F1)"), op("Tf}")}},
      {"UTF-8 name", "/Caf\xC3\xA9 /Bad\xE9", {name("Caf\xC3\xA9"), name("Bad\xEF\xBF\xBD")}},
      {"empty text", "", {}},
      {"white space only", std::string("\0\t\n\f\r ", 6), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokenizeContent(c.content), c.expected) << c.label << ": " << describe(tokenizeContent(c.content));
  }
}

TEST(ContentTokens, ArraysNestAtMostThirtyTwoDeep) {
  auto nested = [](int depth) { return std::string(depth, '[') + "7" + std::string(depth, ']'); };
  // Peels off one array at a time while the list holds exactly one token and that token is an
  // array. It returns the number of layers and what was left inside, so [[7]] gives 2 and the
  // number 7.
  auto innermost = [](Tokens tokens) {
    int depth = 0;
    while (tokens.size() == 1 && std::holds_alternative<Tokens>(tokens[0].value)) {
      // The inner list is copied out first, because it lives inside tokens and would be destroyed
      // during a direct assignment.
      Tokens inner = std::get<Tokens>(tokens[0].value);
      tokens = std::move(inner);
      ++depth;
    }
    return std::make_pair(depth, tokens);
  };
  const auto [depth32, inner32] = innermost(tokenizeContent(nested(32)));
  EXPECT_EQ(depth32, 32);
  EXPECT_EQ(inner32, Tokens{num(7)});
  // One deeper: the 33rd array reads as empty and its bytes are skipped; what follows still reads.
  const auto [depth33, inner33] = innermost(tokenizeContent(nested(33)));
  // The 33rd array still counts as a layer, as it is present but empty. The number 7 inside it is
  // lost.
  EXPECT_EQ(depth33, 33);
  EXPECT_TRUE(inner33.empty());
  EXPECT_EQ(tokenizeContent(nested(40) + " 9 Tz").back(), op("Tz"));
}

TEST(ContentTokens, ArrayTokensAreReadLazily) {
  // A huge array is one token whose elements are read on demand.
  std::string content = "[" + std::string(1 << 20, '(') + "] TJ";
  ContentTokenizer tokens(content);
  auto first = tokens.next();
  ASSERT_TRUE(first && std::holds_alternative<ContentArray>(*first));
  // The text is what stands between the brackets, unparsed. The parentheses in it are never
  // closed, yet the array ends at the bracket and TJ follows as its own token.
  EXPECT_EQ(std::get<ContentArray>(*first).text.size(), std::size_t(1 << 20));
  auto second = tokens.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(std::get<ContentOperator>(*second).value, "TJ");
  EXPECT_FALSE(tokens.next());
}

}  // namespace
}  // namespace raster
