/*
 * Checks how a font name from a form, the text to draw and the document being drawn together
 * decide which font is used. Tests register small generated fonts under tagged names, then ask for
 * candidates, matching faces or the final drawing font and compare PostScript names. The owning
 * document reaches the lookup through a FontDocumentScope rather than an argument, so the same
 * query can give different answers inside and outside a scope. Later tests cover the loading of a
 * face's file and its glyph count, which ranks faces that fit equally well.
 */
#include "forms/DrawingFonts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FontFixtures.h"
#include "PrivateFontFolder.h"
#include "TestFont.h"
#include "forms/FontDocumentScope.h"
#include "forms/GlyphCoverage.h"
#include "platform/text/FontService.h"

namespace forms::DocumentFont {
namespace {

using formstest::makeTrueTypeFont;
using formstest::PrivateFontFolder;
using formstest::registeredDocument;
using formstest::TestGlyph;

std::string drawnWith(const std::string& name, const QString& text, std::optional<core::Uuid> owner = std::nullopt) {
  FontDocumentScope scope(owner);
  const auto font = drawingFont(name, text, 12);
  return font ? font->postScriptName() : "<none>";
}

std::vector<std::string> postScriptNames(const std::vector<text::Font>& fonts) {
  std::vector<std::string> names;
  for (const text::Font& font : fonts) names.push_back(font.postScriptName());
  return names;
}

TEST(CandidateFonts, FindRegisteredFacesWhoseNamesContainTheName) {
  PrivateFontFolder folder;
  const auto document = registeredDocument("ABCDEF+QzxSubstrMT", makeTrueTypeFont("QzxSubstrMT", u"abc"));
  EXPECT_EQ(postScriptNames(candidateFonts("QzxSubstr", 12)), std::vector<std::string>{"QzxSubstrMT"});
  EXPECT_TRUE(matchingFaces("QzxSubstr").all.empty()) << "faces match whole names only";
  EXPECT_EQ(postScriptNames(candidateFonts("qzxsubstrmt", 12)), std::vector<std::string>{"QzxSubstrMT"});
  EXPECT_EQ(matchingFaces("qzxsubstrmt").all.size(), 1u) << "ignoring case";
  EXPECT_TRUE(candidateFonts("qzxsubstr", 12).empty()) << "the substring test keeps case";
}

// The order is checked on the list itself before the names are sorted. Sorting works on a copy and
// is needed because adjacent_find sees only neighbouring duplicates.
TEST(CandidateFonts, ComeInCandidateOrderOncePerName) {
  const auto fonts = candidateFonts("/Helv", 9);
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(fonts.front().postScriptName(), "Helvetica");
  EXPECT_EQ(fonts.front().pointSize(), 9);
  std::vector<std::string> names = postScriptNames(fonts);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_TRUE(candidateFonts("QzxNoSuchFontAnywhere", 12).empty());
}

TEST(DrawingFont, WithFewerThanTwoFacesTakesTheFirstCandidateThatFits) {
  EXPECT_EQ(drawnWith("Helv", ""), "Helvetica");
  EXPECT_EQ(drawnWith("Helv", "Abc"), "Helvetica");
  EXPECT_EQ(drawnWith("Helvetica", QString(QChar(0x4e2d))), "<none>");
  EXPECT_EQ(drawnWith("QzxNoSuchFontAnywhere", "Abc"), "<none>");

  PrivateFontFolder folder;
  // This glyph has a name but no code point, so the coverage test fails for "A" and only the
  // lookup by glyph name can accept the font. "B" fails both ways.
  const std::vector<TestGlyph> namedOnly = {{std::nullopt, "A"}};
  const auto document = registeredDocument("ABCDEF+QzxNamedOnly", makeTrueTypeFont("QzxNamedOnly", namedOnly));
  EXPECT_EQ(drawnWith("QzxNamedOnly", "A"), "QzxNamedOnly") << "not covered, but one glyph per character";
  EXPECT_EQ(drawnWith("QzxNamedOnly", "B"), "<none>");
}

TEST(DrawingFont, PrefersTheDrawingDocumentsOwnFace) {
  PrivateFontFolder folder;
  // The last argument adds glyphs that no text here uses: 1 + 3 + 10 = 14 by the sum checked in
  // LoadGraphicsFont. Both faces cover "cab", so only ownership or glyph count can separate them.
  const auto large = registeredDocument("ABCDEF+QzxOwned", makeTrueTypeFont("QzxOwnLarge", u"abc", 10));
  const auto small = registeredDocument("GHIJKL+QzxOwned", makeTrueTypeFont("QzxOwnSmall", u"abc"));
  const auto unrelated = pdf::Document::createBlank();
  EXPECT_EQ(drawnWith("QzxOwned", "cab"), "QzxOwnLarge") << "no owner: the face with the most glyphs";
  EXPECT_EQ(drawnWith("QzxOwned", "cab", small->stableID()), "QzxOwnSmall");
  // The tag in the requested name is the one the large font was registered with, yet the owner
  // still decides.
  EXPECT_EQ(drawnWith("/ABCDEF+QzxOwned", "cab", small->stableID()), "QzxOwnSmall");
  EXPECT_EQ(drawnWith("QzxOwned", "cab", large->stableID()), "QzxOwnLarge");
  EXPECT_EQ(drawnWith("QzxOwned", "cab", unrelated->stableID()), "QzxOwnLarge");
  // One uncovered character, the "d", rules out both faces, and owning one of them does not help.
  EXPECT_EQ(drawnWith("QzxOwned", "abd", small->stableID()), "<none>");
}

TEST(DrawingFont, AmongEqualGlyphCountsTakesTheLaterFace) {
  PrivateFontFolder folder;
  const auto first = registeredDocument("ABCDEF+QzxTie", makeTrueTypeFont("QzxTieOne", u"tie"));
  const auto second = registeredDocument("GHIJKL+QzxTie", makeTrueTypeFont("QzxTieTwo", u"tie"));
  EXPECT_EQ(drawnWith("QzxTie", "tie"), "QzxTieTwo");
}

TEST(DrawingFont, CoverageBeatsOwnershipAndOwnershipBeatsGlyphCount) {
  PrivateFontFolder folder;
  // The two extra named glyphs make the owned face the larger one as well, so the mapped face can
  // win only through coverage.
  const std::vector<TestGlyph> namedA = {{std::nullopt, "A"}, {std::nullopt, "x1"}, {std::nullopt, "x2"}};
  const auto owned = registeredDocument("ABCDEF+QzxStage", makeTrueTypeFont("QzxStageNamed", namedA));
  const auto other = registeredDocument("GHIJKL+QzxStage", makeTrueTypeFont("QzxStageMapped", u"A"));
  // Stage 1 (own faces that cover) fails, stage 2 (any face that covers) wins over the own named glyph.
  EXPECT_EQ(drawnWith("QzxStage", "A", owned->stableID()), "QzxStageMapped");
  // Empty text asks for no character, so the owned face already passes at stage 1.
  EXPECT_EQ(drawnWith("QzxStage", "", owned->stableID()), "QzxStageNamed");

  const std::vector<TestGlyph> namedB = {{std::nullopt, "B"}};
  const std::vector<TestGlyph> namedBMore = {{std::nullopt, "B"}, {std::nullopt, "y1"}, {std::nullopt, "y2"}};
  const auto fewer = registeredDocument("ABCDEF+QzxNamedStage", makeTrueTypeFont("QzxNamedFewer", namedB));
  const auto more = registeredDocument("GHIJKL+QzxNamedStage", makeTrueTypeFont("QzxNamedMore", namedBMore));
  EXPECT_EQ(drawnWith("QzxNamedStage", "B", fewer->stableID()), "QzxNamedFewer") << "stage 3: own faces by glyph";
  EXPECT_EQ(drawnWith("QzxNamedStage", "B"), "QzxNamedMore") << "stage 4: any face by glyph";
}

TEST(DrawingFont, TwoFacesThatCannotShowTheTextGiveNothingEvenWhenAnInstalledFontCould) {
  const auto installed = text::FontService::fontNamed("Times-BoldItalic", 12);
  if (!installed || !coversText(u"Q", *installed)) GTEST_SKIP() << "no standard Times-BoldItalic";
  PrivateFontFolder folder;
  const auto first = registeredDocument("ABCDEF+Times-BoldItalic", makeTrueTypeFont("QzxTimesOne", u"x"));
  const auto second = registeredDocument("GHIJKL+Times-BoldItalic", makeTrueTypeFont("QzxTimesTwo", u"x"));
  EXPECT_EQ(drawnWith("Times-BoldItalic", "Q"), "<none>");
  // The short name reaches the faces registered as Times-BoldItalic. Both hold just "x", so the
  // tie goes to the later one.
  EXPECT_EQ(drawnWith("TiBI", "x"), "QzxTimesTwo");
}

TEST(LoadGraphicsFont, ReadsTheFileOnce) {
  PrivateFontFolder folder;
  const auto document = registeredDocument("ABCDEF+QzxLoaded", makeTrueTypeFont("QzxLoaded", u"abcd", 5));
  const MatchingFaces faces = matchingFaces("QzxLoaded");
  ASSERT_EQ(faces.all.size(), 1u);
  // No scope is open yet, so no face counts as owned. The same query inside the scope below
  // returns it as owned.
  EXPECT_TRUE(faces.owned.empty());
  const EmbeddedFace first = loadGraphicsFont(faces.all[0]);
  EXPECT_TRUE(first.loaded);
  ASSERT_TRUE(first.graphics);
  EXPECT_EQ(first.glyphCount, 1 + 4 + 5);
  EXPECT_EQ(loadGraphicsFont(faces.all[0]).graphics, first.graphics);
  {
    FontDocumentScope scope(document->stableID());
    EXPECT_EQ(matchingFaces("QzxLoaded").owned, faces.all);
  }
}

TEST(ReadFaceFile, FallsBackToTheDescribedFontsGlyphCount) {
  const FaceFile missing = readFaceFile("/nonexistent/font.ttf", text::FaceNames{"Helvetica", {}, {}});
  EXPECT_FALSE(missing.graphics);
  const auto helvetica = text::FontService::fontNamed("Helvetica", 12);
  // The path cannot be opened, so the count comes from the font the names describe, or is 0 when
  // that font is not found either.
  EXPECT_EQ(missing.glyphCount, helvetica ? helvetica->glyphCount() : 0);
  EXPECT_EQ(readFaceFile("/nonexistent/font.ttf", text::FaceNames{"QzxNoSuchFontAnywhere", {}, {}}).glyphCount, 0);
}

}  // namespace
}  // namespace forms::DocumentFont
