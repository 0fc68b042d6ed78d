/*
 * Builds small PDFs in memory, registers the fonts embedded in them, and compares the faces and
 * files that result. The usual path is addTrueTypeFont to put a font into a FixturePdf,
 * onePageDocument to turn it into bytes, openDocument to parse them, then registerEmbeddedFonts;
 * some tests hand over PDF bytes or bare font bytes instead. Results are read back with facesIn
 * for the faces and folder.files() for the files on disk. The PrivateFontFolder has to exist
 * before the first registration and outlive the checks. Fonts carry PostScript names of their own,
 * so that a face can be traced to the stream it came from.
 */
#include "forms/EmbeddedFontRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "FixturePdf.h"
#include "PrivateFontFolder.h"
#include "RegistryProbe.h"
#include "TestFont.h"
#include "forms/EmbeddedFontCollection.h"
#include "platform/pdf/Document.h"

namespace forms::DocumentFont {
namespace {

using formstest::addAppearanceStream;
using formstest::addTrueTypeFont;
using formstest::facesIn;
using formstest::FixturePdf;
using formstest::makeTrueTypeFont;
using formstest::onePageDocument;
using formstest::openDocument;
using formstest::PrivateFontFolder;
using formstest::ref;

// As a set, so that comparisons do not depend on the order in which the registry collected the
// names.
std::set<std::string> namesOf(const EmbeddedFace& face) { return {face.names.begin(), face.names.end()}; }

// Two faces with the same PostScript name would count once here, which is why several tests also
// check the number of files.
std::set<std::string> postScriptNamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const EmbeddedFace& face : facesIn(folder)) names.insert(face.descriptor.postScriptName);
  return names;
}

// The result of stat is not checked: the struct starts zeroed, so a missing file shows as inode 0.
struct stat fileStatus(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status;
}

// The names come from three sources: /BaseFont, /FontName and the PostScript name inside the font
// file. The prefixed /FontName counts twice, as "ABCDEF+NamesOne" and, without its prefix, as
// "NamesOne", which makes four.
TEST(EmbeddedFontRegistry, OneFileUnderSeveralNamesIsOneFaceWithAllTheNames) {
  PrivateFontFolder folder;
  const core::Bytes font = makeTrueTypeFont("NamesOnePS", u"abc");
  FixturePdf pdf;
  const int f = addTrueTypeFont(pdf, {"NamesOneBase", "ABCDEF+NamesOne", {{"FontFile2", font}}});
  const auto document = openDocument(onePageDocument(pdf, "/F1 " + ref(f)));
  registerEmbeddedFonts(*document);

  // The stem is the hash of the font bytes in decimal, so it can be worked out here without asking
  // the registry.
  EXPECT_EQ(folder.files(), std::vector<std::string>{std::to_string(fontFileHash(font)) + ".ttf"});
  const auto faces = facesIn(folder.fontFolder());
  ASSERT_EQ(faces.size(), 1u);
  const std::set<std::string> names = {"ABCDEF+NamesOne", "NamesOne", "NamesOneBase", "NamesOnePS"};
  EXPECT_EQ(namesOf(faces[0]), names);
  EXPECT_EQ(faces[0].owners, std::set<core::Uuid>{document->stableID()});
  EXPECT_EQ(faces[0].descriptor.postScriptName, "NamesOnePS");
  EXPECT_EQ(testsupport::readBytes(faces[0].file), font);
  // Registering records the face and writes its file, but the face is not marked as loaded by
  // that.
  EXPECT_FALSE(faces[0].loaded);
  for (const std::string& name : names) EXPECT_TRUE(formstest::isRegisteredFontName(name)) << name;
}

TEST(EmbeddedFontRegistry, EqualBytesInTwoDocumentsShareOneFaceAndOneFile) {
  PrivateFontFolder folder;
  const core::Bytes font = makeTrueTypeFont("SharedPS", u"xyz");
  FixturePdf first, second;
  const core::Bytes firstBytes =
      onePageDocument(first, "/F1 " + ref(addTrueTypeFont(first, {"", "ABCDEF+SharedA", {{"FontFile2", font}}})));
  const core::Bytes secondBytes =
      onePageDocument(second, "/F1 " + ref(addTrueTypeFont(second, {"", "GHIJKL+SharedB", {{"FontFile2", font}}})));
  const auto a = openDocument(firstBytes);
  const auto b = openDocument(secondBytes);

  registerEmbeddedFonts(*a);
  // at(0) throws when nothing was written, so the test stops here instead of going on with a path
  // that means nothing.
  const std::string file = folder.fontFolder() + "/" + folder.files().at(0);
  // Kept for its inode, which identifies the file itself and not just its name.
  const struct stat written = fileStatus(file);
  registerEmbeddedFonts(*b);
  const auto shared = facesIn(folder.fontFolder());
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].owners, (std::set<core::Uuid>{a->stableID(), b->stableID()}));
  // The PostScript name is common to both documents; each document adds its descriptor name with
  // and without the prefix. That is one plus two plus two, five names on a single face.
  EXPECT_EQ(namesOf(shared[0]), (std::set<std::string>{"SharedA", "ABCDEF+SharedA", "SharedPS", "SharedB", "GHIJKL+SharedB"}));

  // Again, and from the bytes: nothing changes, and the file is not written again.
  registerEmbeddedFonts(*a);
  registerEmbeddedFontsFromData(firstBytes, a->stableID());
  const auto again = facesIn(folder.fontFolder());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].names, shared[0].names);
  EXPECT_EQ(again[0].owners, shared[0].owners);
  EXPECT_EQ(folder.files().size(), 1u);
  // An unchanged inode shows that the file from the first registration is still the one in place.
  EXPECT_EQ(fileStatus(file).st_ino, written.st_ino);
}

// With raw bytes the caller says who owns the faces; here the owner is a random id that has no tie
// to the document in the bytes.
TEST(EmbeddedFontRegistry, BytesReadDirectlyAreOwnedByTheGivenDocument) {
  PrivateFontFolder folder;
  FixturePdf pdf;
  const core::Bytes bytes = onePageDocument(
      pdf, "/F1 " + ref(addTrueTypeFont(pdf, {"", "ABCDEF+FromData", {{"FontFile2", makeTrueTypeFont("FromDataPS", u"q")}}})));
  const core::Uuid owner = core::Uuid::random();
  registerEmbeddedFontsFromData(bytes, owner);
  const auto faces = facesIn(folder.fontFolder());
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].owners, std::set<core::Uuid>{owner});

  // Bytes that do not parse and empty bytes are both accepted quietly: they add no face and leave
  // the earlier one alone.
  registerEmbeddedFontsFromData(core::bytesOf("not a PDF at all"), owner);
  registerEmbeddedFontsFromData({}, owner);
  EXPECT_EQ(facesIn(folder.fontFolder()).size(), 1u);
}

TEST(EmbeddedFontRegistry, TakesTheFirstFontFileKeyThatHoldsData) {
  struct Row {
    const char* what;
    // Written into the descriptor in this order. The first two rows put the losing key first, so
    // the winner cannot be explained by the order of the dictionary's text.
    std::vector<std::pair<std::string, core::Bytes>> files;
    // Used both as the descriptor's name after "KEYS+" and as the PostScript name expected, which
    // tells the streams of a row apart.
    const char* winner;
  };
  const std::vector<Row> rows = {
      {"FontFile2 before FontFile",
       {{"FontFile", makeTrueTypeFont("KeyOldType1", u"a")}, {"FontFile2", makeTrueTypeFont("KeyTrueType", u"a")}},
       "KeyTrueType"},
      {"FontFile2 before FontFile3",
       {{"FontFile3", makeTrueTypeFont("KeyCompact", u"a")}, {"FontFile2", makeTrueTypeFont("KeyTrueType2", u"a")}},
       "KeyTrueType2"},
      {"an empty FontFile2 is passed over",
       {{"FontFile2", {}}, {"FontFile3", makeTrueTypeFont("KeyAfterEmpty", u"a")}},
       "KeyAfterEmpty"},
  };
  for (const Row& row : rows) {
    // A new folder for each row, so faces of the rows before do not show up in this one's result.
    PrivateFontFolder folder;
    FixturePdf pdf;
    const auto document =
        openDocument(onePageDocument(pdf, "/F1 " + ref(addTrueTypeFont(pdf, {"", std::string("KEYS+") + row.winner, row.files}))));
    registerEmbeddedFonts(*document);
    EXPECT_EQ(postScriptNamesIn(folder.fontFolder()), std::set<std::string>{row.winner}) << row.what;
    EXPECT_EQ(folder.files().size(), 1u) << row.what;
  }
}

TEST(EmbeddedFontRegistry, NamesFilesByHashAndKind) {
  const std::string openTypePath = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  const core::Bytes openType = testsupport::readBytes(openTypePath);
  // The .otf case needs a real OpenType font with CFF outlines, since makeTrueTypeFont cannot
  // supply one; without the installed font the test is skipped, not failed.
  if (openType.empty()) GTEST_SKIP() << "no OpenType font at " << openTypePath;
  PrivateFontFolder folder;
  const core::Bytes trueType = makeTrueTypeFont("KindTrueType", u"a");
  FixturePdf pdf;
  const int cff = addTrueTypeFont(pdf, {"", "KIND+OpenType", {{"FontFile3", openType}}});
  const int ttf = addTrueTypeFont(pdf, {"", "KIND+TrueType", {{"FontFile2", trueType}}});
  // The document is held only by a temporary here, so the checks below do not rely on the test
  // keeping it open.
  registerEmbeddedFonts(*openDocument(onePageDocument(pdf, "/F1 " + ref(cff) + " /F2 " + ref(ttf))));
  std::vector<std::string> expected = {std::to_string(fontFileHash(openType)) + ".otf",
                                       std::to_string(fontFileHash(trueType)) + ".ttf"};
  // folder.files() comes back sorted as text, and which hash sorts first is not known beforehand,
  // so the expected names are sorted the same way.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.files(), expected);
  // An installed name is not registered a second time, yet the face is kept and reached through its file.
  EXPECT_EQ(postScriptNamesIn(folder.fontFolder()), (std::set<std::string>{"NimbusSans-Regular", "KindTrueType"}));
}

// A Type0 font has no font file of its own; the file hangs on the descriptor of its descendant.
// The face therefore takes the descendant's names, and the composite font's own /BaseFont is not
// among them.
TEST(EmbeddedFontRegistry, CompositeFontsContributeTheirDescendantsFile) {
  PrivateFontFolder folder;
  FixturePdf pdf;
  const int stream = pdf.addStream("", makeTrueTypeFont("CidPS", u"k"));
  const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /ABCDEF+CidName /FontFile2 " + ref(stream) + " >>");
  const int cid = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+CidName /FontDescriptor " +
                          ref(descriptor) + " >>");
  const int type0 = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /CompositeName /Encoding /Identity-H"
                            " /DescendantFonts [" + ref(cid) + "] >>");
  const int loop = pdf.reserve();  // a composite font that names itself as its descendant
  pdf.set(loop, "<< /Type /Font /Subtype /Type0 /BaseFont /LoopName /DescendantFonts [" + ref(loop) + "] >>");
  // Coming back from this call is part of the test: following /LoopName's descendant without a
  // stop would never end.
  registerEmbeddedFonts(*openDocument(onePageDocument(pdf, "/F1 " + ref(type0) + " /F2 " + ref(loop))));

  const auto faces = facesIn(folder.fontFolder());
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(namesOf(faces[0]), (std::set<std::string>{"ABCDEF+CidName", "CidName", "CidPS"}));
  EXPECT_FALSE(formstest::isRegisteredFontName("CompositeName"));
  EXPECT_FALSE(formstest::isRegisteredFontName("LoopName"));
}

TEST(EmbeddedFontRegistry, ReadsNormalRolloverAndDownAppearancesButNoStateDictionaries) {
  PrivateFontFolder folder;
  FixturePdf pdf;
  const core::Bytes normal = makeTrueTypeFont("OrderN1", u"q");
  const core::Bytes rollover = makeTrueTypeFont("OrderR1", u"q");
  // The order rule shows only between files of equal length, because a longer file under the same
  // name wins whatever its place. The two PostScript names have the same number of letters for
  // that reason.
  ASSERT_EQ(normal.size(), rollover.size());
  const int stateFont = addTrueTypeFont(pdf, {"", "ABCDEF+StateFace", {{"FontFile2", makeTrueTypeFont("StatePS", u"q")}}});
  const int normalFont = addTrueTypeFont(pdf, {"", "ABCDEF+OrderFace", {{"FontFile2", normal}}});
  const int rolloverFont = addTrueTypeFont(pdf, {"", "ABCDEF+OrderFace", {{"FontFile2", rollover}}});
  const int downFont = addTrueTypeFont(pdf, {"", "ABCDEF+DownFace", {{"FontFile2", makeTrueTypeFont("DownPS", u"q")}}});
  // Here /N is a dictionary of states with the stream one level further down, under /On, so the
  // walk does not reach its font.
  const std::string checkBox = "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /AP << /N << /On " +
                               ref(addAppearanceStream(pdf, stateFont)) + " >> >> >>";
  // Equal lengths under one name: the first one met, the normal appearance's, stays.
  const std::string textBox = "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /AP << /D " +
                              ref(addAppearanceStream(pdf, downFont)) + " /R " +
                              ref(addAppearanceStream(pdf, rolloverFont)) + " /N " +
                              ref(addAppearanceStream(pdf, normalFont)) + " >> >>";
  registerEmbeddedFonts(*openDocument(onePageDocument(pdf, "", "/Annots [" + checkBox + " " + textBox + "]")));
  // StatePS is absent because it sits in a state dictionary, and OrderR1 because OrderN1 already
  // held their common name.
  EXPECT_EQ(postScriptNamesIn(folder.fontFolder()), (std::set<std::string>{"OrderN1", "DownPS"}));
}

// Within one document a descriptor name stands for one font file. Six characters make a longer
// file than one, so LongPS is kept although ShortPS has the same name, and the shorter font leaves
// neither a face nor a file.
TEST(EmbeddedFontRegistry, KeepsTheLongestFileFoundUnderOneName) {
  PrivateFontFolder folder;
  FixturePdf pdf;
  const int shortFont = addTrueTypeFont(pdf, {"", "ABCDEF+SameName", {{"FontFile2", makeTrueTypeFont("ShortPS", u"a")}}});
  const int longFont = addTrueTypeFont(pdf, {"", "ABCDEF+SameName", {{"FontFile2", makeTrueTypeFont("LongPS", u"abcdef")}}});
  registerEmbeddedFonts(*openDocument(onePageDocument(pdf, "/F1 " + ref(longFont) + " /F2 " + ref(shortFont))));
  EXPECT_EQ(postScriptNamesIn(folder.fontFolder()), std::set<std::string>{"LongPS"});
  EXPECT_EQ(folder.files().size(), 1u);
}

// Both names are empty, so addTrueTypeFont writes neither /BaseFont nor /FontName. "Embedded" then
// stands in for the missing name, and the PostScript name from the file is added as usual.
TEST(EmbeddedFontRegistry, AFileWithoutAnyNameIsFiledUnderEmbedded) {
  PrivateFontFolder folder;
  FixturePdf pdf;
  const int font = addTrueTypeFont(pdf, {"", "", {{"FontFile2", makeTrueTypeFont("NamelessPS", u"a")}}});
  registerEmbeddedFonts(*openDocument(onePageDocument(pdf, "/F1 " + ref(font))));
  const auto faces = facesIn(folder.fontFolder());
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(namesOf(faces[0]), (std::set<std::string>{"Embedded", "NamelessPS"}));
}

// Where a font dictionary sits decides whether the walk meets it.
struct Placement {
  const char* where;
  // True when the walk should reach the font and register one face, false when it should register
  // none.
  bool found;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Placement. Without it a failing case would be shown as raw bytes.
void PrintTo(const Placement& row, std::ostream* os) { *os << row.where; }


class FontPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(FontPlacement, IsWalkedAsTheRulesSay) {
  PrivateFontFolder folder;
  FixturePdf pdf;
  // A std::string, so that the comparisons below look at the text and not at the address of a
  // literal.
  const std::string where = GetParam().where;
  // Derived from the case's text to give the cases different names; the remainder keeps the number
  // to five digits at most, as in "Placed12345".
  const std::string psName = "Placed" + std::to_string(std::hash<std::string>{}(where) % 100000);
  const int font = addTrueTypeFont(pdf, {"", "ABCDEF+" + psName, {{"FontFile2", makeTrueTypeFont(psName, u"a")}}});
  const std::string fonts = "/Font << /F1 " + ref(font) + " >>";
  const std::string annots = "/Annots [<< /Type /Annot /Subtype /FreeText /Rect [0 0 9 9] /AP << /N " +
                             ref(addAppearanceStream(pdf, font)) + " >> >>]";
  // Each row fills one of these, and the ones left empty add nothing to the file. A new row needs
  // a branch of its own below: with a text that matches none, the font is in the file but nothing
  // refers to it.
  std::string acroForm, page, catalog, pages;
  if (where == "form default resources") acroForm = "/F1 " + ref(font);
  if (where == "page resources") page = "/Resources << " + fonts + " >>";
  if (where == "page font entry") page = fonts;
  if (where == "page form default resources") page = "/AcroForm << /DR << " + fonts + " >> >>";
  if (where == "page annotation") page = annots;
  if (where == "catalog resources") catalog = "/Resources << " + fonts + " >>";
  if (where == "catalog font entry") catalog = fonts;
  if (where == "catalog annotation") catalog = annots;
  // These resources sit on the /Pages node. A PDF page inherits them, but the walk looks at the
  // page's own entries, so the font is not found.
  if (where == "inherited page resources") pages = "/Resources << " + fonts + " >>";
  if (where == "form XObject inside page resources") {
    page = "/Resources << /XObject << /X1 " + ref(addAppearanceStream(pdf, font)) + " >> >>";
  }
  // /F1 is a bare name and /F2 an array around the reference. Neither is a font dictionary, and
  // the array is not searched for one.
  if (where == "font entry that is no dictionary") acroForm = "/F1 /Helvetica /F2 [" + ref(font) + "]";
  registerEmbeddedFonts(*openDocument(onePageDocument(pdf, acroForm, page, catalog, pages)));
  EXPECT_EQ(facesIn(folder.fontFolder()).size(), GetParam().found ? 1u : 0u) << where;
}

// The first eight rows are places the walk visits; the last three hold the font where it does not
// look or in a form it does not accept.
INSTANTIATE_TEST_SUITE_P(Cases, FontPlacement,
                         ::testing::Values(Placement{"form default resources", true}, Placement{"page resources", true},
                                           Placement{"page font entry", true},
                                           Placement{"page form default resources", true},
                                           Placement{"page annotation", true}, Placement{"catalog resources", true},
                                           Placement{"catalog font entry", true}, Placement{"catalog annotation", true},
                                           Placement{"inherited page resources", false},
                                           Placement{"form XObject inside page resources", false},
                                           Placement{"font entry that is no dictionary", false}));

TEST(EmbeddedFontRegistry, DocumentsWithoutPagesOrStillLockedRegisterNothing) {
  PrivateFontFolder folder;
  // An empty document has no page to walk; the call must simply return.
  registerEmbeddedFonts(*pdf::Document::createEmpty());

  FixturePdf pdf;
  const int font = addTrueTypeFont(pdf, {"", "ABCDEF+LockedFace", {{"FontFile2", makeTrueTypeFont("LockedPS", u"a")}}});
  // Passwords are given on writing, so the bytes have to be opened again to get a document that is
  // locked.
  const core::Bytes encrypted =
      openDocument(onePageDocument(pdf, "/F1 " + ref(font)))->write(pdf::WriteOptions{"user", "owner"});
  const auto locked = openDocument(encrypted);
  ASSERT_TRUE(locked->isLocked());
  registerEmbeddedFonts(*locked);
  registerEmbeddedFontsFromData(encrypted, locked->stableID());  // no password is tried
  EXPECT_TRUE(folder.files().empty());

  ASSERT_TRUE(locked->unlock("user"));
  // The same document object as before: having been registered while locked must not count as
  // done, or its fonts would stay missing after unlocking.
  registerEmbeddedFonts(*locked);
  EXPECT_EQ(postScriptNamesIn(folder.fontFolder()), std::set<std::string>{"LockedPS"});
}

TEST(EmbeddedFontRegistry, BytesThatAreNoFontAreTriedAgainNextTime) {
  PrivateFontFolder folder;
  const core::Bytes garbage = core::bytesOf("this is not a font program, only some bytes");
  registerFontData(garbage, "ABCDEF+Garbage", core::Uuid::random());
  // The bytes do not begin with "OTTO", so the name ends in .ttf although this is no TrueType font
  // either.
  const std::string file = folder.fontFolder() + "/" + std::to_string(fontFileHash(garbage)) + ".ttf";
  const struct stat first = fileStatus(file);
  EXPECT_NE(first.st_ino, 0u) << "written before it is tried";
  // A file alone makes no face: the bytes must also be accepted as a font before a face or a name
  // is recorded.
  EXPECT_TRUE(facesIn(folder.fontFolder()).empty());
  EXPECT_FALSE(formstest::isRegisteredFontName("Garbage"));
  registerFontData(garbage, "ABCDEF+Garbage", core::Uuid::random());
  // A different inode shows a new file in place of the old one, so the failed attempt was not
  // remembered as finished.
  EXPECT_NE(fileStatus(file).st_ino, first.st_ino) << "written again by the next attempt";
}

TEST(EmbeddedFontRegistry, AFolderThatIsNotPrivateRecordsNothingUntilItIs) {
  PrivateFontFolder folder;
  testsupport::TempDir elsewhere;
  // The base folder is a link to a real, writable folder, so a registry that followed it would
  // succeed and leave files in `elsewhere`.
  std::filesystem::create_directory_symlink(elsewhere.path(), folder.baseFolder());
  const core::Bytes font = makeTrueTypeFont("RetriedPS", u"a");
  registerFontData(font, "ABCDEF+Retried", std::nullopt);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  EXPECT_TRUE(folder.fontFolder().empty());  // refused

  // Removes the link itself, not the folder it points to, and so clears the way for a real folder.
  std::filesystem::remove(folder.baseFolder());
  // The same bytes and name as before. If the refused attempt had left a record, this call would
  // take the font as known and no face would appear.
  registerFontData(font, "ABCDEF+Retried", std::nullopt);
  EXPECT_EQ(facesIn(folder.fontFolder()).size(), 1u);
}

// File names are a defined hash of the bytes: the same font gets the same name with any build.
TEST(EmbeddedFontRegistry, FileNamesComeFromADefinedHash) {
  // The lengths cover the paths through the hash: 0 bytes have no block, 10 bytes are one 8-byte
  // block and a tail of 2, and 19 bytes are two blocks and a tail of 3.
  EXPECT_EQ(fontFileHash(core::bytesOf("")), 6142509188972423790u);
  EXPECT_EQ(fontFileHash(core::bytesOf("RAV Avidir")), 7073116542819263836u);
  EXPECT_EQ(fontFileHash(core::bytesOf("0123456789abcdefXYZ")), 3947215215395305647u);
}

// The file-name hash is MurmurHash64A. Its blocks mix as h = (h ^ f(k)) * m with f invertible,
// so two blocks whose mixed values both differ in the top bit leave h unchanged: equal hashes, other bytes.
struct CollidingFonts {
  core::Bytes first;
  core::Bytes second;
};

// Both results start with the same padded font and end in two blocks that differ. They must have
// equal lengths, because MurmurHash64A mixes the length into its starting value.
CollidingFonts collidingFonts() {
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  std::uint64_t inverse = m;  // Newton's iteration for the inverse of an odd number modulo 2^64
  // An odd number is its own inverse modulo 8, so the start is right in 3 bits. A round doubles
  // that to 6, 12, 24, 48 and then 96, so six rounds are more than 64 bits need.
  for (int i = 0; i < 6; ++i) inverse *= 2 - m * inverse;
  // Doing it twice gives v back, because the leftover term is v shifted right by 94, which is zero
  // in 64 bits.
  const auto shiftMix = [](std::uint64_t v) { return v ^ (v >> 47); };  // its own inverse
  const auto mix = [&](std::uint64_t k) { return shiftMix(k * m) * m; };
  // Undoes the steps of mix in reverse order: the last multiplication, the shift, then the first
  // multiplication.
  const auto unmix = [&](std::uint64_t mixed) { return shiftMix(mixed * inverse) * inverse; };
  const auto appendBlock = [](core::Bytes& bytes, std::uint64_t block) {
    // Lowest byte first, as the hash reads a block on a little-endian machine: 0x0123456789abcdef
    // is appended as ef, cd, ab and so on.
    for (int i = 0; i < 8; ++i) bytes.push_back(std::uint8_t(block >> (8 * i)));
  };
  CollidingFonts fonts;
  fonts.first = makeTrueTypeFont("CollidingPS", u"ab");
  // Rounds up to a multiple of 8: 1001 bytes become 1008, and 1008 stay 1008.
  fonts.first.resize((fonts.first.size() + 7) / 8 * 8, 0);  // blocks start on 8-byte boundaries
  fonts.second = fonts.first;
  // Two blocks are needed. After the first, the two hashes differ in the top bit alone, since
  // multiplying by an odd number keeps such a difference; the second block's flipped bit then
  // cancels it.
  for (std::uint64_t block : {0x0123456789abcdefULL, 0x0fedcba987654321ULL}) {
    appendBlock(fonts.first, block);
    appendBlock(fonts.second, unmix(mix(block) ^ (1ULL << 63)));
  }
  return fonts;
}

TEST(EmbeddedFontRegistry, EqualHashesWithDifferentBytesAreDifferentFiles) {
  const CollidingFonts fonts = collidingFonts();
  // Checked first because the rest proves nothing if the hashes differ or the bytes are equal.
  ASSERT_EQ(fontFileHash(fonts.first), fontFileHash(fonts.second));
  ASSERT_NE(fonts.first, fonts.second);
  PrivateFontFolder folder;
  const core::Uuid a = core::Uuid::random();
  const core::Uuid b = core::Uuid::random();
  registerFontData(fonts.first, "ABCDEF+Colliding", a);
  registerFontData(fonts.second, "ABCDEF+Colliding", b);
  // A repeat of the second font has to find the "-1" file and match its bytes, not start a third
  // file.
  registerFontData(fonts.second, "ABCDEF+Colliding", b);

  const std::string hash = std::to_string(fontFileHash(fonts.first));
  // The "-1" name comes first because '-' sorts before '.'. The faces below are in the other
  // order, with the font registered first at the front.
  EXPECT_EQ(folder.files(), (std::vector<std::string>{hash + "-1.ttf", hash + ".ttf"}));
  const auto faces = facesIn(folder.fontFolder());
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].owners, std::set<core::Uuid>{a});
  EXPECT_EQ(faces[1].owners, std::set<core::Uuid>{b});
  EXPECT_EQ(testsupport::readBytes(faces[0].file), fonts.first);
  EXPECT_EQ(testsupport::readBytes(faces[1].file), fonts.second);
}

}  // namespace
}  // namespace forms::DocumentFont
