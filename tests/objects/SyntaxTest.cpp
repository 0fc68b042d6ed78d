/*
 * Pins the low-level byte scanner for PDF syntax: where tokens and strings end, how string bytes
 * and text are decoded, and how numbers and lists are split. Scanning functions take a position
 * and give back an offset, one past the end for strings, so their results can serve as the next
 * start. Malformed input gives an empty optional. Several cases fix exact choices about which
 * bytes count as space or delimiter, and these differ between functions.
 */
#include <gtest/gtest.h>

#include "objects/ByteLiterals.h"
#include "objects/Syntax.h"

namespace objects {
namespace {

using testing::b;

TEST(Syntax, SkipsWhitespaceAndCommentsUpToTheFirstTokenByte) {
  struct Case {
    std::string text;
    std::int64_t from;
    std::int64_t expected;
  };
  // In the first case two spaces, eight comment bytes, CR LF and two more spaces add up to 14, the
  // index of the slash.
  const std::vector<Case> cases = {
      {"  % a note\r\n  /Name", 0, 14},
      {"% comment to the end", 0, 20},
      {"\x0C x", 0, 0},                   // form feed is an ordinary byte
      {std::string("\0 x", 3), 0, 0},     // so is NUL
      {"   ", 0, 3},
      {"abc", 5, 5},                      // past the end stays where it is
  };
  for (const auto& c : cases)
    EXPECT_EQ(skipWhitespaceAndComments(b(c.text), c.from), c.expected) << c.text;
}

TEST(Syntax, TokenEndStopsOnlyAtDelimiters) {
  // Starting on a delimiter gives the start back, so a loop over tokens must step past the
  // delimiter itself to make progress.
  EXPECT_EQ(tokenEnd(b("/A"), 0), 0);
  EXPECT_EQ(tokenEnd(b("ab)c%d{e}f g"), 0), 10);  // ) % { } continue a token
  EXPECT_EQ(tokenEnd(b("abc"), 0), 3);
  for (char delimiter : std::string("\t\n\r ()/<>[]").substr(0)) {
    if (delimiter == ')') continue;
    EXPECT_EQ(tokenEnd(b(std::string("x") + delimiter), 0), 1) << int(delimiter);
  }
}

TEST(Syntax, LiteralAndHexStringEnds) {
  EXPECT_EQ(literalStringEnd(b("(a(b)c)"), 0), 7);
  // The escaped parenthesis does not close the string; in the next case the backslash is itself
  // escaped, so the parenthesis after it does.
  EXPECT_EQ(literalStringEnd(b("(a\\)b)"), 0), 6);
  EXPECT_EQ(literalStringEnd(b("(a\\\\)"), 0), 5);
  EXPECT_EQ(literalStringEnd(b("(abc"), 0), std::nullopt);
  EXPECT_EQ(literalStringEnd(b("(a\\"), 0), std::nullopt);
  // The search for > does not check for hex digits, so the space and the parenthesis are passed
  // over.
  EXPECT_EQ(hexStringEnd(b("<41 (x>"), 0), 7);
  EXPECT_EQ(hexStringEnd(b("<41"), 0), std::nullopt);
}

TEST(Syntax, StringBytesOfLiteralStrings) {
  struct Case {
    std::string value;
    std::string bytes;
  };
  // An octal escape takes at most three digits, so \0053 is byte 5 followed by the character 3,
  // and larger values keep their low 8 bits: octal 400 is 256 and becomes 0. A backslash before a
  // line break removes the break, with CR LF as one, while an unescaped break stays as written. An
  // unknown escape just loses its backslash.
  const std::vector<Case> cases = {
      {"(a\\nb)", "a\nb"},
      {"(\\101)", "A"},
      {"(\\0053)", std::string("\x05") + "3"},
      {"(\\400\\777)", std::string("\x00\xFF", 2)},
      {"(\\b\\f\\r\\t)", "\x08\x0C\r\t"},
      {"(one\\\r\ntwo)", "onetwo"},
      {"(one\\\ntwo)", "onetwo"},
      {"(one\r\ntwo)", "one\r\ntwo"},
      {"(\\q\\(\\)\\\\)", "q()\\"},
      {"(a(b)c) trailing", "a(b)c"},
      {"  % comment\n(x)", "x"},
  };
  for (const auto& c : cases) {
    const auto bytes = stringBytes(b(c.value));
    ASSERT_TRUE(bytes) << c.value;
    EXPECT_EQ(latin1Text(*bytes), c.bytes) << c.value;
  }
  EXPECT_EQ(stringBytes(b("(ends with a backslash\\")), std::nullopt);
  EXPECT_EQ(stringBytes(b("(abc")), std::nullopt);
}

TEST(Syntax, StringBytesOfHexStringsAndNonStrings) {
  EXPECT_EQ(latin1Text(*stringBytes(b("<48 65 6C\n6C 6F>"))), "Hello");
  // An odd number of digits is completed with a 0, so 414 reads as 41 40.
  EXPECT_EQ(*stringBytes(b("<414>")), (Bytes{0x41, 0x40}));
  EXPECT_EQ(*stringBytes(b("<a>")), (Bytes{0xA0}));
  EXPECT_EQ(*stringBytes(b("< >")), Bytes{});
  // Two opening angle brackets start a dictionary, not a hex string.
  EXPECT_EQ(stringBytes(b("<< /A 1 >>")), std::nullopt);
  EXPECT_EQ(stringBytes(b("<41")), std::nullopt);
  EXPECT_EQ(stringBytes(b("/Name")), std::nullopt);
  EXPECT_EQ(stringBytes(b("   ")), std::nullopt);
}

TEST(Syntax, TextStrings) {
  EXPECT_EQ(textString(Bytes{0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}), QString("AB"));
  // A lone byte after the last full UTF-16 unit is dropped.
  EXPECT_EQ(textString(Bytes{0xFE, 0xFF, 0x00, 0x41, 0x00}), QString("A"));
  EXPECT_EQ(textString(Bytes{0xFE, 0xFF}), QString());
  EXPECT_EQ(textString(Bytes{0xE9}), QString::fromUtf8("é"));
  // Byte-order marks of UTF-16 little-endian and UTF-8; PDFDocEncoding where it is not Latin-1.
  EXPECT_EQ(textString(Bytes{0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), QString::fromUtf8("A😀"));
  EXPECT_EQ(textString(Bytes{0xEF, 0xBB, 0xBF, 0xE2, 0x9A, 0xBD, 0xEF, 0xB8, 0x8F}), QString::fromUtf8("⚽️"));
  EXPECT_EQ(textString(Bytes{0x80, 0x84, 0x92, 0xA0, 0x18}), QString::fromUtf8("•—™€˘"));
  EXPECT_EQ(textString(Bytes{0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), QString::fromUtf8("😀"));
  EXPECT_EQ(textStringValue(b("(Caf\\351)")), QString::fromUtf8("Café"));
  EXPECT_EQ(textStringValue(b("/NotAString")), std::nullopt);
}

TEST(Syntax, HexPairs) {
  EXPECT_EQ(hexPairs(Bytes{0x00, 0xAB}), (std::vector<std::string>{"00", "AB"}));
  EXPECT_EQ(joinedHex(Bytes{0x0F, 0xA0}), "0FA0");
}

TEST(Syntax, SplitsDropEmptyPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(splitOnSpacesAndLineBreaks("12 0 R"), (Pieces{"12", "0", "R"}));
  // A tab is part of the piece here, but separates in splitOnSpacesAndTabs.
  EXPECT_EQ(splitOnSpacesAndLineBreaks("1\t0"), (Pieces{"1\t0"}));
  EXPECT_EQ(splitOnSpacesAndLineBreaks("a\r\nb"), (Pieces{"a", "b"}));
  EXPECT_EQ(splitOnSpacesAndLineBreaks("    "), Pieces{});
  EXPECT_EQ(splitOnSpacesAndTabs(" 0\t 12  "), (Pieces{"0", "12"}));
  EXPECT_EQ(splitOnWhitespace("1 0\n2\r5\t"), (Pieces{"1", "0", "2", "5"}));
  EXPECT_EQ(splitArrayTokens("[3 0 R[4]]"), (Pieces{"3", "0", "R", "4"}));
  EXPECT_EQ(splitOnAnyOf("[1 2/3]", "[]/ "), (Pieces{"1", "2", "3"}));
}

TEST(Syntax, DecimalIntegersAndNumberTexts) {
  EXPECT_EQ(decimalInteger("25"), 25);
  EXPECT_EQ(decimalInteger("+7"), 7);
  EXPECT_EQ(decimalInteger("-1028"), -1028);
  EXPECT_EQ(decimalInteger("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(decimalInteger("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(decimalInteger("-999999999999999999"), -999'999'999'999'999'999);  // the longest without range checks
  EXPECT_EQ(decimalInteger("1000000000000000000"), 1'000'000'000'000'000'000);
  // Leading zeros do not count towards overflow, however many digits the text has.
  EXPECT_EQ(decimalInteger("00000000000000000000025"), 25);
  // One past INT64_MAX is refused instead of wrapping, and the last entry is a full-width digit:
  // only ASCII digits are accepted.
  for (const char* bad : {"", "-", "+", " 1", "1 ", "2.0", "1e3", "9223372036854775808", "0x10", "１"})
    EXPECT_EQ(decimalInteger(bad), std::nullopt) << bad;
  for (const char* number : {"0", "-1.5", "+.5", "5.", "1e10", "2E-3", "12"}) EXPECT_TRUE(isNumberText(number)) << number;
  // A number needs a digit in its mantissa and one after an e; nan and inf, which C's strtod would
  // take, are refused.
  for (const char* other : {"", " 1", ".", "e5", "1e", "R", "nan", "inf", "1.2.3", "--1"})
    EXPECT_FALSE(isNumberText(other)) << other;
}

TEST(Syntax, TrimmedTextUsesUnicodeSpacesOfLatin1) {
  EXPECT_EQ(trimmedText("\t\x0B\x0C 12\r\n\x85\xA0"), "12");
  // The literal is split because a hex escape would otherwise run on and swallow the 1.
  EXPECT_EQ(trimmedText("\x1C" "1"), "\x1C" "1");
}

}  // namespace
}  // namespace objects
