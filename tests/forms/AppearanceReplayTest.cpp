// Tokenizing and replaying appearance stream snippets: positions, advances, colours, clips and the text
// decoded in the font's own encoding.

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "forms/AppearanceReplay.h"
#include "forms/AppearanceTokens.h"
#include "platform/core/InputLimits.h"

namespace forms::AppearanceReplay {
namespace {

// Short content streams written as literals go through the tokenizer and the replay, and the
// resulting tokens and runs are compared with values worked out by hand. Tests with tables use
// fonts whose width grows by a thousandth per code, so an advance shows which code was looked up.
// replay takes tables by font name, while replayContent is called without them and counts only
// spacing. firstRunOrigin has to agree with the first run of replayContent, and is tested against
// it rather than against fixed points.
core::Bytes bytes(const std::string& s) { return core::Bytes(s.begin(), s.end()); }

// Without tables the replay measures the named font or, failing that, takes half the size per
// character.
std::vector<Run> replayed(const std::string& source, const FontTables& fonts = {}) { return replay(bytes(source), fonts); }

// Widths 100, 101, 102... from code 32 on: the width of code c is (c - 32 + 100) thousandths.
ReplayFont countingFont() {
  ReplayFont font;
  font.first = 32;
  // 224 entries from code 32 reach exactly to 255, the last having width 323, so no single-byte
  // code from 32 up falls outside the table.
  for (int i = 0; i < 224; ++i) font.widths.push_back(100 + i);
  return font;
}
// Has to stay in step with countingFont. For 'H', code 72, at size 12: (72 - 32 + 100) / 1000 * 12
// = 1.68.
double countingWidth(int code, double size) { return (code - 32 + 100) / 1000.0 * size; }

const FontTables kHelv = {{"Helv", countingFont()}};

TEST(AppearanceTokens, TokenTable) {
  using K = Token::Kind;
  struct Case {
    const char* source;
    std::vector<std::pair<K, std::string>> tokens;  // kind and text (numbers: their text is ignored)
  };
  // Hex strings are read in pairs after blanks are dropped. A pair with a character that is no hex
  // digit is skipped, so 4G goes and 41 stays, and a lone last digit is padded with 0, so 5
  // becomes 50, a "P". That is why << /F 1 >> gives "\x10": the second < opens a string, /F is
  // skipped and 1 becomes 10. An octal escape takes at most three digits, so \0053 is the byte 5
  // followed by the character 3.
  const std::vector<Case> cases = {
      {"1.2.3 Tj", {{K::number, ""}, {K::op, "Tj"}}},
      {"T* W* ' Tj]", {{K::op, "T*"}, {K::op, "W*"}, {K::op, "'"}, {K::op, "Tj]"}}},
      {"/Helv(x)", {{K::name, "Helv"}, {K::string, "x"}}},
      {"/A)>]b /", {{K::name, "A)>]b"}, {K::name, ""}}},
      {"[/N] [(a)Tj]", {{K::array, ""}, {K::array, ""}}},
      {"<< /F 1 >>", {{K::op, "<"}, {K::string, "\x10"}, {K::op, ">"}}},
      {"% comment (x) Tj\n(y)", {{K::string, "y"}}},
      {"- +x", {{K::op, "-"}, {K::op, "+x"}}},
      {"(a(b)c) (\\)) (\\101\\102) (a\\\nb) (\\0053)", {{K::string, "a(b)c"}, {K::string, ")"}, {K::string, "AB"},
                                                    {K::string, "ab"}, {K::string, "\0053"}}},
      {"<4142 5> <4G41> <", {{K::string, "ABP"}, {K::string, "A"}, {K::op, "<"}}},
      {"(unterminated", {{K::string, "unterminated"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto tokens = tokenize(bytes(c.source));
    ASSERT_EQ(tokens.size(), c.tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].kind, c.tokens[i].first);
      if (tokens[i].kind != K::number) {
        EXPECT_EQ(tokens[i].text, c.tokens[i].second);
      }
    }
  }
}

TEST(AppearanceTokens, NumbersAndArrays) {
  const auto tokens = tokenize(bytes("-.5 +3 1.2.3 . [1 (a) [2 /N] Tj] [1"));
  // The two malformed numbers still count as one token apiece, with value 0, and an array is one
  // token however much it holds.
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_EQ(tokens[0].number, -0.5);
  EXPECT_EQ(tokens[1].number, 3);
  EXPECT_EQ(tokens[2].number, 0);
  EXPECT_EQ(tokens[3].number, 0);
  ASSERT_EQ(tokens[4].elements.size(), 3u);  // the operator inside is dropped
  // The inner [2 /N] comes third, after 1 and (a), and keeps its own two elements.
  EXPECT_EQ(tokens[4].elements[2].elements.size(), 2u);
  ASSERT_EQ(tokens[5].elements.size(), 1u);  // unterminated: runs to the end
}

// Short numbers take a quicker path than long ones; both must give the double from_chars reads, to the bit.
TEST(AppearanceTokens, NumbersAreTheDoublesFromCharsReads) {
  for (const std::string text : {"0.1", "0.3", "-0", "-0.0", "007", "5.", ".5", "-.25", "2.675", "0.000000000000001",
                                 "123456789012345", "1234567890123456", "99999999999999.99", "0.1234567890123456",
                                 "9007199254740993", "612.00000000000001"}) {
    SCOPED_TRACE(text);
    const auto tokens = tokenize(bytes(text));
    ASSERT_EQ(tokens.size(), 1u);
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    // Compared as bytes because == takes -0.0 and 0.0 for equal, and the sign of "-0" has to
    // survive. 9007199254740993 is 2^53 + 1, which no double holds, so rounding has to match too.
    EXPECT_EQ(std::memcmp(&tokens[0].number, &expected, sizeof expected), 0) << tokens[0].number;
  }
}

TEST(AppearanceTokens, DeepNestingIsBounded) {
  const std::string deep = std::string(100000, '[') + "(x)" + std::string(100000, ']') + " (after) Tj";
  const auto tokens = tokenize(bytes(deep));
  // The array, the string and the operator. Closing brackets beyond the depth limit have to be
  // consumed with the array, or they would turn up as further tokens.
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].text, "after");
  int depth = 0;
  // Goes down through first elements, counting a level for each array that still holds something.
  for (const Token* t = &tokens[0]; !t->elements.empty(); t = &t->elements[0]) ++depth;
  EXPECT_LE(depth, core::limits::kContentArrayDepth);
}

TEST(AppearanceTokens, HandedOverOneByOneUntilTheReaderStops) {
  const std::string source = "-.5 /N (a) [1 (b)] Tj (unterminated";
  std::vector<Token> all;
  tokenize(bytes(source), [&](Token&& t) {
    all.push_back(std::move(t));
    return true;
  });
  EXPECT_EQ(all, tokenize(bytes(source)));
  int seen = 0;
  // Returns false at the third of six tokens. The count would go past 3 if the tokenizer called
  // again after that.
  tokenize(bytes(source), [&](Token&&) { return ++seen < 3; });
  EXPECT_EQ(seen, 3);
}

TEST(AppearanceReplay, FirstRunOriginIsWhereTheWholeReplayStarts) {
  // The rows cover what can move or delay the first run: a number before the first string of a TJ,
  // shows that draw nothing but may precede one that does, and operands left over from an earlier
  // operator. firstRunOrigin has to treat these as the full replay does.
  const std::vector<std::string> sources = {
      "BT /F1 10 Tf 2 6 Td (a) Tj 0 -12 Td (b) Tj ET",
      "q 1 1 226 18 re W n BT /Helv 10 Tf 0 0 0.5 rg 2 6 Td (Value) Tj ET Q",
      "BT /F1 1 Tf 12 0 0 12 30 40 Tm [-500 (x) 200 (y)] TJ ET",
      "BT /F1 10 Tf 14 TL 5 5 Td (a) ' ET",
      "BT () Tj /F1 0 Tf 3 3 Td (x) Tj /F1 9 Tf <FEFF> Tj 7 7 Td (y) Tj ET",  // shows that draw nothing
      "BT 1 2 Td (no font) Tj ET",
      "",
      // Operands the operators leave or refuse stay for the next ones, as in the replay.
      "BT /F1 10 Tf 1 2 3 Td 4 Td (a) Tj ET",
      "BT /F1 10 Tf (s) 2 Td 5 6 Td (a) Tj ET",
      "BT 10 /F1 Tf /F2 12 Tf 1 1 rg 3 g 7 8 Td (a) Tj ET",
      "BT / 10 Tf (a) Tj /F1 10 Tf 4 4 Td (b) Tj ET",
      "q BT /F1 10 Tf 5 5 Td Q Q 2 0 0 2 9 9 Tm (a) Tj ET",
      "BT /F1 10 Tf 50 Tz 14 TL 3 3 TD T* [[(x)] /N 250 <> (a)] TJ ET",
      "BT /F1 10 Tf [1 2 [3 (b)] 4] TJ [(c)] TJ ET",
      // UTF-16 strings show text only with a unit that is not a byte-order mark.
      "BT /F1 9 Tf <FEFFFEFF> Tj 3 3 Td <FEFFFFFE> Tj 4 4 Td <FEFF00> Tj 5 5 Td <FEFF0041> Tj ET",
      "BT /F1 9 Tf <FEFFFEFF0041> Tj ET",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const auto runs = replayContent(bytes(source));
    const auto origin = firstRunOrigin(bytes(source));
    // An origin is given exactly when there is a run. This also keeps front() below from being
    // called on an empty list.
    ASSERT_EQ(origin.has_value(), !runs.empty());
    if (origin) {
      EXPECT_EQ(*origin, runs.front().origin);
    }
  }
}

TEST(AppearanceReplay, ShowsOneRunWithTableWidths) {
  const auto runs = replayed("BT /Helv 12 Tf 0 g 10 5 Td (Hi) Tj (!) Tj ET", kHelv);
  ASSERT_EQ(runs.size(), 2u);
  const auto& hi = runs[0];
  EXPECT_EQ(hi.text, "Hi");
  EXPECT_EQ(hi.fontName, "Helv");
  EXPECT_EQ(hi.fontSize, 12);
  EXPECT_EQ(hi.origin, (gfx::Point{10, 5}));
  EXPECT_EQ(hi.red + hi.green + hi.blue, 0);
  EXPECT_FALSE(hi.clip);
  ASSERT_EQ(hi.advances.size(), 2u);
  EXPECT_DOUBLE_EQ(hi.advances[0], countingWidth('H', 12));
  EXPECT_DOUBLE_EQ(hi.advances[1], countingWidth('i', 12));
  // The second string starts where the first ended: 10 + 1.68 + 2.076 = 13.756.
  EXPECT_DOUBLE_EQ(runs[1].origin.x, 10 + countingWidth('H', 12) + countingWidth('i', 12));
}

TEST(AppearanceReplay, SpacingAndScaling) {
  struct Case {
    const char* source;
    std::vector<double> advances;
  };
  const double h = countingWidth('H', 10), i = countingWidth('i', 10), space = countingWidth(' ', 10);
  // Character spacing is not counted after a run's last character: with 2 Tc, H gets 1.4 + 2 and i
  // stays at 1.73. Word spacing goes to the blank alone. Scales of 0 and -50 are ignored, leaving
  // the widths at full size. Byte 0xFF must be looked up as 255, width 3.23 at size 10, and not as
  // a negative index.
  const std::vector<Case> cases = {
      {"BT /Helv 10 Tf 2 Tc (Hi) Tj", {h + 2, i}},
      {"BT /Helv 10 Tf 3 Tw (H i) Tj", {h, space + 3, i}},
      {"BT /Helv 10 Tf 50 Tz (Hi) Tj", {h / 2, i / 2}},
      {"BT /Helv 10 Tf 0 Tz -50 Tz (Hi) Tj", {h, i}},
      {"BT /Helv 10 Tf (\xFF\xFF) Tj", {countingWidth(255, 10), countingWidth(255, 10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto runs = replayed(c.source, kHelv);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].advances.size(), c.advances.size());
    for (std::size_t k = 0; k < c.advances.size(); ++k) EXPECT_NEAR(runs[0].advances[k], c.advances[k], 1e-9);
  }
  ReplayFont shortTable;
  shortTable.first = 65;
  // Only code 65, 'A', has a width: 500 / 1000 * 10 plus a spacing of 1 makes the 6 expected
  // below.
  shortTable.widths = {500};
  const auto beyond = replayed("BT /S 10 Tf 1 Tc (AB) Tj", {{"S", shortTable}});
  ASSERT_EQ(beyond.size(), 1u);
  EXPECT_EQ(beyond[0].advances, (std::vector<double>{6, 0}));  // B lies past /Widths: only the spacing
}

TEST(AppearanceReplay, PositioningOperators) {
  struct Case {
    const char* source;
    std::vector<gfx::Point> origins;
  };
  const double a = countingWidth('A', 10);
  // Numbers in a TJ array are thousandths of the size and are subtracted, so -500 at size 10 moves
  // 5 to the right: B starts at 1.33 + 5 = 6.33, and at 50 Tz both parts are halved to 3.165. TD
  // also sets the leading: from (3, 4) it goes to y -10, and T* and ' then step down 14 each, to
  // -24 and -38. BT starts again at the origin.
  const std::vector<Case> cases = {
      {"BT /Helv 10 Tf [(A) -500 (B)] TJ", {{0, 0}, {a + 5, 0}}},
      {"BT /Helv 10 Tf 50 Tz [(A) -500 (B)] TJ", {{0, 0}, {a / 2 + 2.5, 0}}},
      {"BT /Helv 10 Tf 3 4 Td 0 -14 TD (x) Tj T* (y) Tj (z) '",
       {{3, -10}, {3, -24}, {3, -38}}},
      {"BT /Helv 10 Tf 1 2 3 4 5 6 Tm (x) Tj", {{5, 6}}},
      {"BT /Helv 10 Tf 7 8 Td ET BT (x) Tj", {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto runs = replayed(c.source, kHelv);
    ASSERT_EQ(runs.size(), c.origins.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
      EXPECT_NEAR(runs[k].origin.x, c.origins[k].x, 1e-9);
      EXPECT_NEAR(runs[k].origin.y, c.origins[k].y, 1e-9);
    }
  }
}

TEST(AppearanceReplay, TextMatrixScaleIsAppliedToTheSize) {
  const auto runs = replayed("BT /Helv 1 Tf 12 0 0 12 30 40 Tm (x) Tj ET", kHelv);
  ASSERT_EQ(runs.size(), 1u);
  // Size 1 times the matrix scale of 12. The advances are scaled likewise, so they can be used
  // with the reported size as they stand.
  EXPECT_DOUBLE_EQ(runs[0].fontSize, 12);
  EXPECT_EQ(runs[0].origin, (gfx::Point{30, 40}));
  EXPECT_DOUBLE_EQ(runs[0].advances[0], countingWidth('x', 12));
  // A new text object starts with the plain text matrix again.
  EXPECT_DOUBLE_EQ(replayed("BT /Helv 1 Tf 12 0 0 12 0 0 Tm ET BT (x) Tj", kHelv)[0].fontSize, 1);
}

TEST(AppearanceReplay, ColoursStatesAndClips) {
  struct Case {
    const char* source;
    double red, green, blue;
    std::optional<gfx::Rect> clip;
  };
  // Q brings back both colour and clip, and a Q without its q changes nothing. Clips intersect: x
  // 10 to 110 with 0 to 50, and y 10 to 30 with 0 to 50, leave 40 by 20 at (10, 10). A rectangle
  // clips only through W, and W without a path sets no clip.
  const std::vector<Case> cases = {
      {"q 1 0 0 rg Q BT /Helv 10 Tf (x) Tj", 0, 0, 0, std::nullopt},
      {"Q Q 0.2 0.4 0.6 rg BT /Helv 10 Tf (x) Tj", 0.2, 0.4, 0.6, std::nullopt},
      {"1 0 0 1 5 5 cm 0.5 g BT /Helv 10 Tf (x) Tj", 0.5, 0.5, 0.5, std::nullopt},
      {"10 10 100 20 re W n BT /Helv 10 Tf (x) Tj", 0, 0, 0, gfx::Rect{10, 10, 100, 20}},
      {"10 10 100 20 re W n 0 0 50 50 re W n BT /Helv 10 Tf (x) Tj", 0, 0, 0, gfx::Rect{10, 10, 40, 20}},
      {"10 10 100 20 re f BT /Helv 10 Tf (x) Tj", 0, 0, 0, std::nullopt},
      {"W n BT /Helv 10 Tf (x) Tj", 0, 0, 0, std::nullopt},
      {"q 0 0 5 5 re W n Q BT /Helv 10 Tf (x) Tj", 0, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto runs = replayed(c.source, kHelv);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_DOUBLE_EQ(runs[0].red, c.red);
    EXPECT_DOUBLE_EQ(runs[0].green, c.green);
    EXPECT_DOUBLE_EQ(runs[0].blue, c.blue);
    EXPECT_EQ(runs[0].clip, c.clip);
  }
}

TEST(AppearanceReplay, WhatShowsNothing) {
  // Size 0, no font chosen, an empty string, then operands in the wrong order, of the wrong type
  // or absent. The refused Tf rows leave no font set, so their Tj has nothing to show with.
  for (const char* source : {"BT /Helv 0 Tf (x) Tj", "BT (x) Tj", "BT /Helv 10 Tf () Tj", "BT 10 /Helv Tf (x) Tj",
                             "BT (Helv) 10 Tf (x) Tj", "BT /Helv 10 Tf Tj", "BT /Helv 10 Tf /x Tj"}) {
    SCOPED_TRACE(source);
    EXPECT_TRUE(replayed(source, kHelv).empty());
  }
}

TEST(AppearanceReplay, TextIsDecodedOnceInTheFontsEncoding) {
  ReplayFont winAnsi = countingFont();  // no /Encoding entries: WinAnsi
  ReplayFont custom = countingFont();
  custom.byteCharacters[1] = U"\u0141";  // what a /ToUnicode map would give for a subset code
  custom.byteCharacters[2] = U"\u00f3";
  custom.byteCharacters[0x41] = U"\u0141";
  const FontTables fonts = {{"W", winAnsi}, {"C", custom}};
  struct Case {
    const char* source;
    const char16_t* text;
  };
  // Octal, hex and raw bytes for the same code have to give the same text. In WinAnsi \351 is e
  // acute, \200 the euro sign and \226 an en dash. A string starting with FEFF is read as UTF-16
  // instead, and a font that is not in the table falls back to WinAnsi.
  const std::vector<Case> cases = {
      {"BT /W 10 Tf (Jos\\351) Tj", u"Jos\u00e9"},
      {"BT /W 10 Tf <4A6F73E9> Tj", u"Jos\u00e9"},
      {"BT /W 10 Tf (Jos\xE9) Tj", u"Jos\u00e9"},
      {"BT /W 10 Tf <FEFF004A006F007300E9> Tj", u"Jos\u00e9"},
      {"BT /W 10 Tf (\\200 \\226) Tj", u"\u20ac \u2013"},
      {"BT /C 10 Tf <0102> Tj", u"\u0141\u00f3"},
      {"BT /Unknown 10 Tf (Jos\\351) Tj", u"Jos\u00e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto runs = replayed(c.source, fonts);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, QString::fromUtf16(c.text));
    // One advance per character, not per byte: the FEFF row has ten bytes but only four advances.
    EXPECT_EQ(runs[0].advances.size(), std::size_t(runs[0].text.size()));
  }
  // Widths are looked up by the code the stream holds, not by the decoded character.
  const auto byCode = replayed("BT /C 10 Tf <41> Tj", fonts);
  ASSERT_EQ(byCode.size(), 1u);
  EXPECT_EQ(byCode[0].text, QString::fromUtf16(u"\u0141"));
  EXPECT_DOUBLE_EQ(byCode[0].advances[0], countingWidth(0x41, 10));
}

TEST(AppearanceReplay, TwoByteFontsReadTheirToUnicodeMap) {
  ReplayFont composite;
  composite.twoByte = true;
  composite.twoByteCharacters[0x0003] = U"\u017b";
  composite.twoByteCharacters[0x0004] = U"ff";  // a ligature glyph stands for two letters
  const auto runs = replayed("BT /T 10 Tf <00030004> Tj", {{"T", composite}});
  ASSERT_EQ(runs.size(), 1u);
  // Two codes become three characters, since the second maps to two letters.
  EXPECT_EQ(runs[0].text, QString::fromUtf16(u"\u017bff"));
}

TEST(AppearanceReplay, ContentReplayCountsOnlySpacing) {
  const auto runs = replayContent(bytes("BT /F1 10 Tf 2 Tc 3 Tw 4 5 Td (a b) Tj (c) Tj ET"));
  ASSERT_EQ(runs.size(), 2u);
  // The letter a gets the character spacing of 2, the blank 2 + 3, and b, as the last character,
  // nothing.
  EXPECT_EQ(runs[0].advances, (std::vector<double>{2, 5, 0}));
  // 4 + 2 + 5 + 0: the next string starts after the advances above, with no glyph widths in the
  // sum.
  EXPECT_EQ(runs[1].origin, (gfx::Point{11, 5}));
}

TEST(AppearanceReplay, FontsWithoutTablesAreMeasuredOrHalved) {
  // No font of this name exists anywhere: half the size per character.
  const auto runs = replayed("BT /NoSuchFontAnywhere 10 Tf (ab) Tj");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].advances, (std::vector<double>{5, 5}));
  // Helvetica's stand-in: measured with the font, 0.556 em for "a".
  const auto helvetica = replayed("BT /Helvetica 10 Tf (a) Tj");
  ASSERT_EQ(helvetica.size(), 1u);
  // 0.556 * 10, with some room because the metrics are those of a substitute font.
  EXPECT_NEAR(helvetica[0].advances[0], 5.56, 0.05);
}

}  // namespace
}  // namespace forms::AppearanceReplay
