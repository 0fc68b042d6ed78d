// The update's bytes: numbers, objects, dictionary edits, sections and trailers, against small expected outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/DictionaryEdits.h"
#include "document/NeedAppearances.h"
#include "document/SavedBytes.h"
#include "document/UpdateSections.h"
#include "document/WriterFixtures.h"
#include "objects/Dictionary.h"

namespace document {
namespace {

using testing::classicFile;
using testing::textOf;
using testing::xrefStreamFile;

std::string text(const Bytes& bytes) {
  return textOf(bytes);
}

// The saved file: the original as it is, then the update, whose offsets must count the original's bytes.
Bytes withUpdate(const Bytes& original, const NewObjectTable& table, const objects::PDFGraph& graph) {
  // The update alone is not a readable file: its offsets are positions in the joined bytes, so the
  // tests that parse it again need the original in front.
  return joined(original, incrementalUpdate(original, table, graph));
}

TEST(FormatNumber, RoundsToHundredthsHalvesAwayFromZero) {
  // A value that rounds to a whole number loses its decimals, so 12.004 gives "12"; others keep
  // two, so 1.5 gives "1.50". A small negative that rounds to zero must not become "-0". NaN,
  // infinity and 1e300 give "0", since PDF has no notation for the first two and no exponents.
  const std::vector<std::pair<double, std::string>> cases = {
      {12, "12"},       {12.004, "12"},  {1.5, "1.50"},   {-0.125, "-0.13"}, {0.999, "1"},
      {0.005, "0.01"},  {-0.004, "0"},   {2.5, "2.50"},   {-3, "-3"},        {100.255, "100.26"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},    {std::numeric_limits<double>::infinity(), "0"},
      {1e300, "0"}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatNumber(value), expected) << value;
}

TEST(SerializeObject, DictionaryAndStream) {
  EXPECT_EQ(text(serializeObject(12, 0, core::bytesOf("<< /A 1 >>"))), "12 0 obj\n<< /A 1 >>\nendobj\n");
  const Bytes stream = core::bytesOf("abc");
  // The generation goes into the header, and the line end added before endstream is not part of
  // the stated length of 3.
  EXPECT_EQ(text(serializeObject(3, 1, core::bytesOf("<< /Length 3 >>"), ByteView(stream))),
            "3 1 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n");
  // Bytes that are not valid UTF-8 after the header must not disturb reading the generation. A
  // header cut off before it gives 0.
  EXPECT_EQ(generationFromHeader(core::bytesOf("9 2 obj\n<< /T (\xE9\xE8\xFF) >>")), 2);
  EXPECT_EQ(generationFromHeader(core::bytesOf("9")), 0);
}

TEST(DictionaryEdits, SettingAndRemovingKeys) {
  struct Case {
    std::string input;
    std::string key;
    std::optional<std::string> value;  // absent: remove
    std::string expected;
  };
  // Entries are written out again with single spaces, and a comment between them is dropped, while
  // text behind the closing brackets is kept. A key that occurs twice is set or removed in both
  // places, and the same key inside a nested dictionary is left alone. Input that cannot be split
  // into entries comes back unchanged.
  const std::vector<Case> cases = {
      {"<</A 1/B 2>>", "B", "3", "<< /A 1 /B 3 >>"},
      {"<< /A 1 >>", "C", "4", "<< /A 1 /C 4 >>"},
      {"<< /Filter /FlateDecode /Length 9 >>", "Filter", std::nullopt, "<< /Length 9 >>"},
      {"<< /Length 10 >>\nstream", "Length", "12", "<< /Length 12 >>\nstream"},
      {"<< /B 1 /A 2 /B 3 >>", "B", "4", "<< /B 4 /A 2 /B 4 >>"},
      {"<< /B 1 /A 2 /B 3 >>", "B", std::nullopt, "<< /A 2 >>"},
      {"<< /A << /B 1 >> /B 2 >>", "B", "3", "<< /A << /B 1 >> /B 3 >>"},
      {"<< /A (unterminated >>", "A", "1", "<< /A (unterminated >>"},
      {"no dictionary", "A", "1", "no dictionary"},
      {"<< /A 1 % comment\n/B 2 >>", "C", "3", "<< /A 1 /B 2 /C 3 >>"},
      {"<< /A 1 2 >>", "A", "3", "<< /A 1 2 >>"},  // an entry that does not start with "/"
      {"<< /T (a\\)b) /V 1 >>", "V", "2", "<< /T (a\\)b) /V 2 >>"},
  };
  for (const Case& c : cases) {
    const Bytes input = core::bytesOf(c.input);
    // An absent value selects removal; an empty string would still be a value to set.
    const Bytes output = c.value ? settingDictionaryKey(input, c.key, *c.value) : removingDictionaryKey(input, c.key);
    EXPECT_EQ(text(output), c.expected) << c.input;
  }
}

TEST(DictionaryEdits, AppendingReference) {
  // A missing key gets a new array. The second call extends that array just before its closing
  // bracket, which explains the space after the last reference. A null entry is treated like a
  // missing one.
  const Bytes once = appendingReference(core::bytesOf("<< /Type /Page >>"), "Annots", 5);
  EXPECT_EQ(text(once), "<< /Type /Page /Annots [5 0 R] >>");
  EXPECT_EQ(text(appendingReference(once, "Annots", 8)), "<< /Type /Page /Annots [5 0 R 8 0 R ] >>");
  EXPECT_EQ(text(appendingReference(core::bytesOf("<< /Annots [1 0 R 2 0 R] >>"), "Annots", 5)),
            "<< /Annots [1 0 R 2 0 R 5 0 R ] >>");
  EXPECT_EQ(text(appendingReference(core::bytesOf("<< /Annots [] >>"), "Annots", 5)), "<< /Annots [ 5 0 R ] >>");
  EXPECT_EQ(text(appendingReference(core::bytesOf("<< /Annots null >>"), "Annots", 5)), "<< /Annots [5 0 R] >>");
}

// Seven objects: catalogue 1, pages 2, page 3, and four plain objects.
std::vector<std::string> sevenObjects() {
  // A body's position is its object number, so the plain integers 1 to 4 are objects 4 to 7. A
  // test can tell from the value which object it has read.
  return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "1", "2", "3", "4"};
}

TEST(AppendIncrementalUpdate, ClassicSectionOfOneObject) {
  // /Size 8: objects 1...7.
  const Bytes original = classicFile(sevenObjects());
  objects::PDFGraph graph(original);
  NewObjectTable table{{7, serializeObject(7, 0, core::bytesOf("<< /A 1 >>"))}};
  const Bytes saved = withUpdate(original, table, graph);
  const std::string update = testing::updateOf(saved, original);
  // An incremental update may not change a byte of what came before it.
  ASSERT_EQ(text(Bytes(saved.begin(), saved.begin() + original.size())), text(original));
  // The line "7 1" opens a run that starts at object 7 and holds one entry.
  const std::string expectedStart = "7 0 obj\n<< /A 1 >>\nendobj\nxref\n7 1\n";
  ASSERT_EQ(update.substr(0, expectedStart.size()), expectedStart);
  // A classic row is exactly 20 bytes: ten digits, a space, five digits, a space, the letter, a
  // space and the line end. The buffer has one more for the terminator.
  char row[21];
  // The original ends with a line end, so nothing is inserted and the new object starts at the
  // original's size.
  std::snprintf(row, sizeof row, "%010zu 00000 n \n", original.size());
  EXPECT_EQ(update.substr(expectedStart.size(), 20), row);
  EXPECT_NE(update.find("trailer\n<< /Size 8 /Root 1 0 R /Prev " + std::to_string(graph.startxref()) + " >>"),
            std::string::npos);
  // The first match is the table itself, because the word startxref comes after it. Adding the
  // original's size turns the position within the update into one within the file.
  const std::size_t xrefOffset = original.size() + update.find("xref\n");
  EXPECT_TRUE(update.ends_with("startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n"));
  objects::PDFGraph reread(saved);
  EXPECT_EQ(text(*reread.object(7)->dictionary), "<< /A 1 >>");
}

TEST(AppendIncrementalUpdate, LineEndBeforeTheFirstObject) {
  const Bytes original = classicFile(sevenObjects());
  const std::string base = text(original);
  ASSERT_TRUE(base.ends_with("%%EOF\n"));
  // A file that ends in a line feed gets nothing. One without a line end gets a line feed, and so
  // does one that ends in a lone carriage return.
  const std::vector<std::pair<std::string, std::string>> endings = {
      {base, ""}, {base.substr(0, base.size() - 1), "\n"}, {base.substr(0, base.size() - 1) + "\r", "\n"}};
  for (const auto& [file, inserted] : endings) {
    const Bytes bytes = core::bytesOf(file);
    objects::PDFGraph graph(bytes);
    NewObjectTable table{{5, serializeObject(5, 0, core::bytesOf("<< /B 2 >>"))}};
    const std::string saved = text(withUpdate(bytes, table, graph));
    // The 8 is the length of "5 0 obj" with its line end.
    EXPECT_EQ(saved.substr(file.size(), inserted.size() + 8), inserted + "5 0 obj\n");
    char row[21];
    // The inserted byte must count in the offset; otherwise the row would point one byte before
    // the object.
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", file.size() + inserted.size());
    EXPECT_NE(saved.find(row), std::string::npos);
  }
}

TEST(AppendIncrementalUpdate, RunsOfNumbersInBothForms) {
  std::vector<std::string> nine = sevenObjects();
  nine.push_back("5");
  nine.push_back("6");  // objects 1...9, /Size 10
  NewObjectTable table;
  // Numbers 3 and 4 are neighbours and share a run, "3 2", while 9 needs its own, "9 1".
  for (std::int64_t number : {3, 4, 9}) table[number] = serializeObject(number, 0, core::bytesOf("<< /N 1 >>"));

  const Bytes classic = classicFile(nine);
  objects::PDFGraph classicGraph(classic);
  const std::string classicUpdate = testing::updateOf(withUpdate(classic, table, classicGraph), classic);
  EXPECT_NE(classicUpdate.find("xref\n3 2\n"), std::string::npos);
  EXPECT_NE(classicUpdate.find("9 1\n"), std::string::npos);

  // The stream file's own cross-reference stream is object 10, so its /Size is 11.
  const Bytes stream = xrefStreamFile(nine);
  objects::PDFGraph streamGraph(stream);
  ASSERT_TRUE(streamGraph.usesXRefStream());
  const Bytes saved = withUpdate(stream, table, streamGraph);
  const std::string streamUpdate = testing::updateOf(saved, stream);
  // The new stream takes the next free number, 11, and lists itself as the last run, so /Size
  // becomes 12.
  EXPECT_NE(streamUpdate.find("11 0 obj\n<< /Type /XRef /W [1 4 2] /Index [3 2 9 1 11 1] /Size 12 /Root 1 0 R"),
            std::string::npos)
      << streamUpdate;
  // The widths 1, 4 and 2 make seven bytes per row, and the four rows for 3, 4, 9 and 11 make 28.
  EXPECT_NE(streamUpdate.find("/Length 28 >>"), std::string::npos);
  objects::PDFGraph reread(saved);
  EXPECT_TRUE(reread.usesXRefStream());
  EXPECT_EQ(text(*reread.object(9)->dictionary), "<< /N 1 >>");
  // Object 8 is not in the update, so it is found through the earlier section; its body is the "5"
  // added above.
  EXPECT_EQ(*reread.object(8)->literal, "5");
}

TEST(AppendIncrementalUpdate, StreamNumberIsAboveEveryNumberInUse) {
  // A /Size smaller than the numbers in use: the stream must not take a number an object has.
  const Bytes stream = xrefStreamFile(sevenObjects());
  std::string file = text(stream);
  // Seven objects and the stream itself, number 8, give /Size 9. The replacement has the same
  // length, so no offset in the file moves.
  const auto at = file.find("/Size 9");
  ASSERT_NE(at, std::string::npos);
  file.replace(at, 7, "/Size 2");
  const Bytes shrunk = core::bytesOf(file);
  objects::PDFGraph graph(shrunk);
  NewObjectTable table{{41, serializeObject(41, 0, core::bytesOf("<< >>"))}, {42, serializeObject(42, 0, core::bytesOf("<< >>"))}};
  const std::string update = testing::updateOf(withUpdate(shrunk, table, graph), shrunk);
  // The highest number in the table is 42, so the stream becomes 43. The three neighbours 41 to 43
  // form a single run, and three rows of seven bytes give the length 21.
  EXPECT_NE(update.find("43 0 obj\n<< /Type /XRef /W [1 4 2] /Index [41 3] /Size 44"), std::string::npos) << update;
  EXPECT_NE(update.find("/Length 21 >>"), std::string::npos);
}

TEST(TrailerEntries, CarriesEncryptInfoAndIdAsRead) {
  const Bytes plain = classicFile(sevenObjects());
  objects::PDFGraph graph(plain);
  EXPECT_EQ(trailerEntries(graph, 8), "/Size 8 /Root 1 0 R /Prev " + std::to_string(graph.startxref()));

  // The string holds bytes that are not valid UTF-8 and must come through unchanged, as must the
  // spelling of the hexadecimal part.
  const std::string id = "[(\xE9\xFF\x01) <00AB>]";
  const Bytes withInfo = classicFile(sevenObjects(), "/Info 4 0 R /ID " + id + " /XRefStm 12");
  objects::PDFGraph infoGraph(withInfo);
  // /XRefStm is not carried over, as it describes the older section. The other two entries follow
  // /Prev.
  EXPECT_EQ(trailerEntries(infoGraph, 8),
            "/Size 8 /Root 1 0 R /Prev " + std::to_string(infoGraph.startxref()) + " /Info 4 0 R /ID " + id);
}

TEST(SetNeedAppearances, TheThreeShapesOfAcroForm) {
  struct Case {
    std::string catalogue;
    std::int64_t written;
    std::string expected;
  };
  // A form dictionary with its own object is changed there, and an inline one is changed within
  // the catalogue. A missing form gets a new inline dictionary, and so does a reference to object
  // 40, which does not exist; that reference is replaced.
  const std::vector<Case> cases = {
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", 4, "<< /Fields [] /NeedAppearances true >>"},
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>", 1,
       "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] /NeedAppearances true >> >>"},
      {"<< /Type /Catalog /Pages 2 0 R >>", 1,
       "<< /Type /Catalog /Pages 2 0 R /AcroForm << /NeedAppearances true >> >>"},
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm 40 0 R >>", 1,
       "<< /Type /Catalog /Pages 2 0 R /AcroForm << /NeedAppearances true >> >>"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> bodies = sevenObjects();
    bodies[0] = c.catalogue;
    // The false must be replaced by true in place, not joined by a second entry. In the cases that
    // do not refer to object 4 this body plays no part.
    bodies[3] = "<< /Fields [] /NeedAppearances false >>";
    const Bytes file = classicFile(bodies);
    objects::PDFGraph graph(file);
    NewObjectTable table;
    setNeedAppearances(graph, table);
    // One object is written per case, so a change to an indirect form leaves the catalogue out of
    // the update.
    ASSERT_EQ(table.size(), 1u) << c.catalogue;
    EXPECT_EQ(text(table.begin()->second),
              std::to_string(c.written) + " 0 obj\n" + c.expected + "\nendobj\n") << c.catalogue;
  }
}

}  // namespace
}  // namespace document
