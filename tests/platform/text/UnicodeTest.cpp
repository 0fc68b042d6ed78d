// Characters as people count them, canonical equivalence, and Mac OS Roman.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/MacRoman.h"
#include "platform/text/Unicode.h"

namespace {

QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }

struct ClusterCase {
  std::u16string text;
  std::vector<std::u16string> clusters;
};

TEST(GraphemeTest, ClustersAreUserPerceivedCharacters) {
  const std::vector<ClusterCase> cases = {
      {u"", {}},
      {u"abc", {u"a", u"b", u"c"}},
      {u"e\u0301x", {u"e\u0301", u"x"}},                        // letter with a combining mark
      {u"\U0001F600!", {u"\U0001F600", u"!"}},                  // beyond the BMP: two units, one character
      {u"\r\nA", {u"\r\n", u"A"}},                              // CR LF is one character
      {u"\U0001F1E9\U0001F1EA", {u"\U0001F1E9\U0001F1EA"}},     // a flag: two regional indicators
      {u"\U0001F469\u200D\U0001F4BB", {u"\U0001F469\u200D\U0001F4BB"}},  // a ZWJ sequence
      {u"a b", {u"a", u" ", u"b"}},
  };
  for (const ClusterCase& c : cases) {
    QStringList expected;
    for (const auto& cluster : c.clusters) expected.append(qs(cluster));
    EXPECT_EQ(text::graphemeClusters(qs(c.text)), expected) << qs(c.text).toStdString();
    EXPECT_EQ(text::graphemeCount(qs(c.text)), qsizetype(c.clusters.size())) << qs(c.text).toStdString();
  }
  EXPECT_EQ(text::graphemeBoundaries(u"e\u0301x"), (std::vector<qsizetype>{0, 2, 3}));
  EXPECT_EQ(text::graphemeBoundaries(u""), (std::vector<qsizetype>{0}));
}

struct EqualityCase {
  std::u16string a;
  std::u16string b;
  bool equal;
};

TEST(CanonicalEqualityTest, PrecomposedEqualsDecomposed) {
  const std::vector<EqualityCase> cases = {
      {u"Ren\u00E9", u"Rene\u0301", true},
      {u"\u00C5", u"\u212B", true},                          // Angstrom sign is canonically A with ring
      {u"\u1E69", u"s\u0323\u0307", true},                   // s with dot below and dot above
      {u"s\u0307\u0323", u"s\u0323\u0307", true},            // marks of different classes in either order
      {u"\uFB01", u"fi", false},                             // a ligature is only compatibly equal
      {u"Rene", u"Ren\u00E9", false},
      {u"", u"", true},
      {u"a", u"A", false},
  };
  for (const EqualityCase& c : cases) {
    EXPECT_EQ(text::canonicallyEqual(qs(c.a), qs(c.b)), c.equal) << qs(c.a).toStdString();
    EXPECT_EQ(text::canonicallyEqual(qs(c.b), qs(c.a)), c.equal) << qs(c.b).toStdString();
  }
}

TEST(MacRomanTest, DecodesEveryByte) {
  struct Case {
    std::uint8_t byte;
    char32_t character;
  };
  for (const Case& c : {Case{0x00, 0x0000}, Case{0x41, U'A'}, Case{0x7F, 0x007F}, Case{0x80, U'\u00C4'},
                        Case{0x8E, U'\u00E9'}, Case{0xA5, U'\u2022'}, Case{0xBD, U'\u03A9'}, Case{0xC6, U'\u2206'},
                        Case{0xCA, U'\u00A0'}, Case{0xD5, U'\u2019'}, Case{0xDB, U'\u20AC'}, Case{0xDE, U'\uFB01'},
                        Case{0xF0, U'\uF8FF'}, Case{0xF5, U'\u0131'}, Case{0xFF, U'\u02C7'}}) {
    EXPECT_EQ(text::macRomanCharacter(c.byte), c.character) << int(c.byte);
  }
  const std::vector<std::uint8_t> bytes = {'C', 'a', 'f', 0x8E, ' ', 0xD2, 'x', 0xD3};
  EXPECT_EQ(text::decodeMacRoman(bytes), QString::fromUtf8("Caf\u00E9 \u201Cx\u201D"));
  EXPECT_TRUE(text::decodeMacRoman({}).isEmpty());
}

TEST(MacRomanTest, EveryByteHasItsOwnCharacterAndEncodesBack) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t character = text::macRomanCharacter(std::uint8_t(byte));
    EXPECT_EQ(text::macRomanByte(character), std::optional<std::uint8_t>(std::uint8_t(byte))) << byte;
  }
  EXPECT_FALSE(text::macRomanByte(U'\u00A4'));  // the currency sign the euro replaced
  EXPECT_FALSE(text::macRomanByte(U'\u4E2D'));
}

}  // namespace
