// Fonts by name: exact names only, registered fonts first and for this process alone, the URW files for
// the standard 14 names, then installed fonts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "EditedFont.h"
#include "platform/text/FontService.h"
#include "platform/text/FontconfigLookup.h"
#include "support/TestSupport.h"

namespace {

using text::FontService;

// The length is compared first, since the subtraction would wrap around for a string shorter than
// the tail.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One of the standard 14 names and the PostScript name of the URW face that must stand in for it.
// The face name is also the file name without its ending.
struct StandardCase {
  const char* name;
  const char* urwFace;
};

// GoogleTest finds this overload by argument type and shows the font name for a parameter, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const StandardCase& c, std::ostream* os) { *os << c.name; }

class StandardFontTest : public testing::TestWithParam<StandardCase> {};

// The font and its face give different names: asked for Helvetica, the font says "Helvetica" while
// its face says "NimbusSans-Regular" and comes from NimbusSans-Regular.otf. Both sides are
// checked, so neither a renamed face nor a lost standard name gets through.
TEST_P(StandardFontTest, ResolvesToTheUrwFile) {
  const StandardCase c = GetParam();
  auto font = FontService::fontNamed(c.name, 11);
  ASSERT_TRUE(font) << c.name;
  EXPECT_EQ(font->postScriptName(), c.name);  // the font answers to the standard name
  EXPECT_EQ(font->face().names().postScriptName, c.urwFace);
  EXPECT_EQ(font->face().sourceFile(), std::string("/usr/share/fonts/opentype/urw-base35/") + c.urwFace + ".otf");
  EXPECT_EQ(font->pointSize(), 11);
}

INSTANTIATE_TEST_SUITE_P(
    Standard14, StandardFontTest,
    testing::Values(StandardCase{"Helvetica", "NimbusSans-Regular"}, StandardCase{"Helvetica-Bold", "NimbusSans-Bold"},
                    StandardCase{"Helvetica-Oblique", "NimbusSans-Italic"},
                    StandardCase{"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
                    StandardCase{"Times-Roman", "NimbusRoman-Regular"}, StandardCase{"Times-Bold", "NimbusRoman-Bold"},
                    StandardCase{"Times-Italic", "NimbusRoman-Italic"},
                    StandardCase{"Times-BoldItalic", "NimbusRoman-BoldItalic"},
                    StandardCase{"Courier", "NimbusMonoPS-Regular"}, StandardCase{"Courier-Bold", "NimbusMonoPS-Bold"},
                    StandardCase{"Courier-Oblique", "NimbusMonoPS-Italic"},
                    StandardCase{"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
                    StandardCase{"Symbol", "StandardSymbolsPS"}, StandardCase{"ZapfDingbats", "D050000L"}));

// Covers the empty name, wrong case, a family without its style, beginnings of real names, and
// generic names such as "serif". Fontconfig's own matching offers a nearest font for nearly any
// request, so an empty result shows that such substitutes are turned down.
TEST(FontNamedTest, NamesThatAreNotExactResolveToNothing) {
  for (const char* name : {"", "NoSuchFont-Regular", "helvetica", "HELVETICA-BOLD", "Helvetica-Light", "Times",
                           "Nimbus", "DejaVu", "DejaVuSans-", "sans-serif", "serif", "monospace", "Sans"}) {
    EXPECT_FALSE(FontService::fontNamed(name, 12)) << '"' << name << '"';
  }
}

// A name to ask for, and the face and file that must answer. Several names may lead to one face,
// as "DejaVuSans" and "DejaVu Sans" do.
struct InstalledCase {
  const char* name;
  const char* face;          // PostScript name of the face found
  const char* fileEnding;
};

void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }

class InstalledFontTest : public testing::TestWithParam<InstalledCase> {};

// Unlike the standard names, an installed font reports the PostScript name of the face found, not
// the name asked for: "DejaVu Sans Bold" comes back as "DejaVuSans-Bold". Only the end of the path
// is compared, so the folder does not matter.
TEST_P(InstalledFontTest, ResolvesByPostScriptFullOrFamilyName) {
  const InstalledCase c = GetParam();
  auto font = FontService::fontNamed(c.name, 9);
  ASSERT_TRUE(font) << c.name;
  EXPECT_EQ(font->postScriptName(), c.face);
  EXPECT_TRUE(endsWith(font->face().sourceFile(), c.fileEnding)) << font->face().sourceFile();
}

// A family name alone must give the regular face, so "DejaVu Sans" may not end up at the bold
// file, which belongs to the same family.
INSTANTIATE_TEST_SUITE_P(
    Installed, InstalledFontTest,
    testing::Values(InstalledCase{"DejaVuSans", "DejaVuSans", "/DejaVuSans.ttf"},              // PostScript name
                    InstalledCase{"DejaVuSans-Bold", "DejaVuSans-Bold", "/DejaVuSans-Bold.ttf"},
                    InstalledCase{"DejaVu Sans Bold", "DejaVuSans-Bold", "/DejaVuSans-Bold.ttf"},  // full name
                    InstalledCase{"DejaVu Sans", "DejaVuSans", "/DejaVuSans.ttf"},                 // family
                    // installed both as OpenType and as Type 1: the OpenType file is taken
                    InstalledCase{"NimbusSans-Regular", "NimbusSans-Regular", "/NimbusSans-Regular.otf"},
                    InstalledCase{"Nimbus Sans", "NimbusSans-Regular", "/NimbusSans-Regular.otf"}));

TEST(SystemFontTest, IsDejaVuSansAtTheSize) {
  const text::Font font = FontService::systemFont(13);
  EXPECT_EQ(font.postScriptName(), "DejaVuSans");
  EXPECT_EQ(font.pointSize(), 13);
  // Addresses are compared, not names: sizes 7 and 13 must share the very same face object, with
  // the size kept in the font.
  EXPECT_EQ(&FontService::systemFont(7).face(), &font.face());  // one face, shared
}

// Registers a renamed copy of DejaVu Sans from memory. The glyphs are those of the installed font,
// so only the made-up names can tell the two apart. The registration lasts for the rest of the
// process, which is why each test here uses names of its own.
TEST(RegisteredFontTest, BytesAreFoundByPostScriptAndFullNameInThisProcessOnly) {
  const std::string ps = "RavTestRegisteredBytes";
  const std::string full = "RavTest Registered Bytes";
  // If the name were known beforehand, finding it after the registration would prove nothing.
  ASSERT_FALSE(FontService::fontNamed(ps, 12));

  ASSERT_TRUE(FontService::registerFontData(texttest::renamedDejaVuSans(ps, full)));

  auto byPostScript = FontService::fontNamed(ps, 12);
  auto byFullName = FontService::fontNamed(full, 20);
  ASSERT_TRUE(byPostScript);
  ASSERT_TRUE(byFullName);
  EXPECT_EQ(byPostScript->postScriptName(), ps);
  // Both names must lead to one face object, even though the fonts were asked for at 12 and 20
  // points.
  EXPECT_EQ(&byPostScript->face(), &byFullName->face());
  EXPECT_EQ(byFullName->pointSize(), 20);
  // Only the name table was replaced, so the copy must have as many glyphs as the installed font.
  EXPECT_EQ(byPostScript->glyphCount(), FontService::fontNamed("DejaVuSans", 12)->glyphCount());
  // Glyph 0 is the missing glyph, so any other number means that the character map of the
  // registered bytes is in use.
  EXPECT_NE(byPostScript->glyphForCodePoint(U'A'), 0);

  // Registration leaves the system's font configuration alone: neither fontconfig in this process nor
  // another process knows the name.
  EXPECT_FALSE(text::installedFaceNamed(ps));
  EXPECT_FALSE(text::installedFaceNamed(full));
  ASSERT_TRUE(testsupport::haveTool("fc-list"));
  const auto listed = testsupport::run({"fc-list", ":", "postscriptname", "fullname", "family"});
  ASSERT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.out.find("DejaVuSans"), std::string::npos);  // the listing works
  // Both registered names begin with "RavTest", so one search covers the PostScript name and the
  // full name.
  EXPECT_EQ(listed.out.find("RavTest"), std::string::npos);
}

TEST(RegisteredFontTest, AFileIsFoundByItsNames) {
  testsupport::TempDir dir;
  const std::string path = dir.file("face.ttf");
  // The name table built here uses the full name for the family too, hence the same text is
  // expected in both fields below.
  testsupport::writeBytes(path, texttest::renamedDejaVuSans("RavTestRegisteredFile", "RavTest Registered File"));

  const auto faces = FontService::facesInFile(path);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].postScriptName, "RavTestRegisteredFile");
  EXPECT_EQ(faces[0].fullName, "RavTest Registered File");
  EXPECT_EQ(faces[0].familyName, "RavTest Registered File");
  EXPECT_FALSE(FontService::fontNamed("RavTestRegisteredFile", 12));  // reading a file registers nothing

  ASSERT_TRUE(FontService::registerFontFile(path));
  auto font = FontService::fontNamed("RavTestRegisteredFile", 12);
  ASSERT_TRUE(font);
  // A face registered from a file remembers its path, whereas one registered from bytes has an
  // empty one; the precedence test below relies on that difference.
  EXPECT_EQ(font->face().sourceFile(), path);
}

// Covers a file with other content, a path where no file was written, and empty data. Each must be
// reported by the return value, since an exception would fail the test.
TEST(RegisteredFontTest, WhatIsNoFontRegistersNothing) {
  testsupport::TempDir dir;
  const std::string path = dir.file("not-a-font.ttf");
  testsupport::writeBytes(path, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  EXPECT_FALSE(FontService::registerFontFile(path));
  EXPECT_FALSE(FontService::registerFontFile(dir.file("missing.ttf")));
  EXPECT_FALSE(FontService::registerFontData({}));
  EXPECT_TRUE(FontService::facesInFile(path).empty());
  EXPECT_FALSE(FontService::fontFromFile(path, 12));
}

// Registration changes the lookups for the rest of the process, so these run in a child process.
TEST(RegisteredFontDeathTest, ARegisteredFontComesBeforeStandardAndInstalledOnes) {
  // In this style the child starts the test program afresh and runs only this test, so it does not
  // inherit fonts registered by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child registers a face that claims a standard name and an installed family, then asks for
  // both. An empty source file marks the face registered from memory; the URW and the installed
  // font would each give a path. The child exits with 0 only if both lookups return the registered
  // face.
  EXPECT_EXIT(
      {
        const bool registered = FontService::registerFontData(texttest::renamedDejaVuSans("Helvetica", "DejaVu Sans"));
        auto standard = FontService::fontNamed("Helvetica", 12);
        auto family = FontService::fontNamed("DejaVu Sans", 12);
        const bool ok = registered && standard && standard->face().sourceFile().empty() && family &&
                        family->face().sourceFile().empty();
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Two registered faces share all their names, so the names cannot show which one was found. The
// second is made from the bold font, whose W is wider, and the advance of W gives it away.
TEST(RegisteredFontDeathTest, TheFirstRegisteredFaceOfANameWins) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The regular and the found font are both taken at 12 points, so their advances can be compared
  // directly. If no font is found, the check stops before using it and the child exits with 1.
  EXPECT_EXIT(
      {
        const auto first = texttest::renamedDejaVuSans("RavTestTwice", "RavTest Twice");
        const auto bold = testsupport::readBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        const auto second = texttest::renamedFont(bold, "RavTestTwice", "RavTest Twice");
        FontService::registerFontData(first);
        FontService::registerFontData(second);
        auto font = FontService::fontNamed("RavTestTwice", 12);
        const auto regular = FontService::fontNamed("DejaVuSans", 12);
        std::exit(font && font->advance(font->glyphForCodePoint(U'W')) ==
                              regular->advance(regular->glyphForCodePoint(U'W'))
                      ? 0
                      : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
