/*
 * Tests reading of cross-reference data from single pieces up to a whole chain: the entry map, the
 * startxref lookup, one classic table or one cross-reference stream, the object reader, and
 * finally readSectionChain, which follows /Prev from the newest section and merges what it finds.
 * Small inputs are written by hand so that malformed rows can be placed exactly; whole files come
 * from PdfFixtureBuilder. A section that cannot be read is an empty optional, which differs from a
 * readable section without entries. Chain failures arrive as OriginalFormSaveError.
 */
#include <gtest/gtest.h>

#include "objects/ByteLiterals.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/PdfFixtureBuilder.h"
#include "objects/XRefSections.h"
#include "platform/core/InputLimits.h"
#include "platform/core/Zlib.h"

namespace objects {
namespace {

using testing::b;
using testing::PdfFixtureBuilder;
using namespace std::string_literals;

XRefEntry at(std::int64_t offset, std::int64_t generation = 0) {
  return XRefEntry{XRefEntry::Uncompressed{offset, generation}};
}

XRefEntry member(std::int64_t stream, std::int64_t index) {
  return XRefEntry{XRefEntry::Compressed{stream, index}};
}

// Copies the entry out of the map, so a missing number and a wrong entry both show up in one
// comparison.
std::optional<XRefEntry> entryOf(const XRefEntryMap& entries, std::int64_t id) {
  const XRefEntry* entry = entries.find(id);
  return entry ? std::optional<XRefEntry>(*entry) : std::nullopt;
}

TEST(XRefSections, EntryMapsMergeNewestFirst) {
  XRefEntryMap oldest;
  // Object 2 stands in all three maps with offsets 20, 21 and 22, so the merged result tells which
  // map won.
  for (std::int64_t id : {1, 2, 5, 9}) oldest.add(id, at(id * 10));
  XRefEntryMap middle;
  middle.add(12, at(120));
  middle.add(2, at(21));
  middle.add(12, at(121));  // a later row of one section wins
  XRefEntryMap newest;
  newest.add(3, member(7, 0));
  newest.add(2, at(22));
  std::vector<XRefEntryMap> maps;
  // The order of the vector is what decides precedence; nothing in the maps themselves says which
  // is newer.
  maps.push_back(newest);
  maps.push_back(middle);
  maps.push_back(oldest);
  const XRefEntryMap merged = XRefEntryMap::mergedNewestFirst(std::move(maps));
  const std::vector<std::pair<std::int64_t, XRefEntry>> expected = {
      {1, at(10)}, {2, at(22)}, {3, member(7, 0)}, {5, at(50)}, {9, at(90)}, {12, at(121)}};
  // Numbers were added out of order, 12 before 2 and 3 before 2, yet iteration has to be
  // ascending.
  const std::vector<std::pair<std::int64_t, XRefEntry>> items(merged.begin(), merged.end());
  EXPECT_EQ(items, expected);
  EXPECT_EQ(merged.largestObjectNumber(), 12);
  EXPECT_EQ(XRefEntryMap().largestObjectNumber(), 0);
}

TEST(XRefSections, FindStartXRef) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> expected;
  };
  // The number is checked against the file size but not against what lies there: offset 3 in the
  // first case points into filler and is accepted. A comment between the keyword and the number is
  // not skipped, and a negative or overflowing number gives nothing.
  const std::vector<Case> cases = {
      {"xxxx startxref\n3\n%%EOF", 3},
      {"startxref 1 %%EOF\nstartxref\r\n 2\n%%EOF", 2},  // the last one counts
      {"abc startxref\n%comment\n3\n%%EOF", std::nullopt},
      {"abc startxref\n99\n%%EOF", std::nullopt},             // not within the file
      {"abc startxref\n99999999999999999999999999\n", std::nullopt},
      {"abc startxref\n-3\n", std::nullopt},
      {"no keyword here", std::nullopt},
      {"startxref\t\x0C" "3 padding", std::nullopt},            // form feed is not skipped
  };
  for (const auto& c : cases) EXPECT_EQ(findStartXRef(b(c.text)), c.expected) << c.text;
}

TEST(XRefSections, NextLineEndsAtCrLfOrCrLf) {
  const Bytes data = b("one\rtwo\nthree\r\nfour");
  // nextLine moves this position past the line and its break. CR LF counts as one break, or an
  // empty line would appear after "three", and the last line needs no break.
  std::int64_t position = 0;
  std::vector<std::string> lines;
  while (auto line = nextLine(data, position)) lines.push_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(position, static_cast<std::int64_t>(data.size()));
}

TEST(XRefSections, ClassicTableAndTrailer) {
  // The rows of the first subsection end in CR LF and the last one in space and LF; both make 20
  // bytes. The second subsection header restarts the numbering at 5.
  const Bytes data = b(
      "xref\n0 3\n0000000000 65535 f\r\n0000000017 00000 n\r\n0000000081 00002 n\r\n"
      "5 1\n0000000200 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Info 2 0 R /Encrypt 4 0 R /Prev 9"
      " /ID [<01AB> (x)] >>\n");
  const auto section = readXRefTable(data, 0);
  ASSERT_TRUE(section);
  // Four rows give three entries, because the free row for object 0 is not recorded.
  EXPECT_EQ(section->entries.size(), 3u);
  EXPECT_EQ(entryOf(section->entries, 1), at(17));
  EXPECT_EQ(entryOf(section->entries, 2), at(81, 2));
  EXPECT_EQ(entryOf(section->entries, 5), at(200));
  EXPECT_FALSE(section->entries.contains(0));
  EXPECT_EQ(section->root, 1);
  EXPECT_EQ(section->size, 6);
  EXPECT_EQ(section->previous, 9);
  EXPECT_EQ(section->encrypt, 4);
  EXPECT_EQ(section->info, 2);
  // The identifier is kept as the bytes of the token, hex and literal parts alike, not as decoded
  // strings.
  EXPECT_EQ(section->idToken, b("[<01AB> (x)]"));
  EXPECT_FALSE(section->isXRefStream);
}

TEST(XRefSections, NumbersPastTheLargestObjectNumberAreNotTaken) {
  using core::limits::kMaxObjectNumber;
  const std::string near = std::to_string(kMaxObjectNumber - 1);
  // The rows run past the largest number: the first two are kept, the rest read over, the trailer found.
  const auto table = readXRefTable(
      b("xref\n" + near + " 4\n0000000017 00000 n \n0000000081 00000 n \n0000000100 00000 n \n"
        "0000000200 00000 n \ntrailer\n<< /Size 2147483647 /Root 1 0 R >>\n"),
      0);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->entries.size(), 2u);
  // The second of the four rows has exactly the largest allowed number, so the limit itself is
  // included.
  EXPECT_EQ(entryOf(table->entries, kMaxObjectNumber), at(81));
  // The /Size of 2147483647 in the trailer has to come out as one past the largest object number.
  EXPECT_EQ(table->size, kMaxObjectNumber + 1);
  EXPECT_EQ(table->root, 1);
}

TEST(XRefSections, ClassicTableEdgeCases) {
  struct Case {
    std::string name;
    std::string table;
    std::optional<std::vector<std::int64_t>> ids;  // nothing: the section is unreadable
  };
  // Rows are taken 20 characters at a time. With LF alone they are 19 long, so the second starts
  // one character late and its type letter is missed. The third starts two late: its first ten
  // characters are `00000456 0`, which is no number, and the whole section is refused. A row whose
  // letter is not n is passed over but still uses up its number, so the row after it is object 1.
  // A line that is no subsection header ends the table without making it unreadable.
  const std::vector<Case> cases = {
      {"LF-only rows are misread from the second row on",
       "xref\n0 2\n0000000010 00000 n\n0000000123 00000 n\ntrailer\n<< /Root 1 0 R >>", std::vector<std::int64_t>{0}},
      {"a third LF-only row no longer parses",
       "xref\n0 3\n0000000010 00000 n\n0000000123 00000 n\n0000000456 00000 n\ntrailer\n<< /Root 1 0 R >>",
       std::nullopt},
      {"an 18-character line is no subsection header",
       "xref\n1 1234567890123456\n0000000010 00000 n\r\ntrailer\n<< /Root 1 0 R >>", std::vector<std::int64_t>{}},
      {"a blank line ends the table",
       "xref\n0 1\n0000000010 00000 n\r\n\n4 1\n0000000099 00000 n\r\ntrailer\n<< /Root 1 0 R >>",
       std::vector<std::int64_t>{0}},
      {"a count of 0 ends the table", "xref\n0 0\n3 1\n0000000010 00000 n\r\ntrailer<</Root 1 0 R>>",
       std::vector<std::int64_t>{}},
      {"a short last row", "xref\n0 1\n0000000010 0000", std::nullopt},
      {"a row whose offset does not parse", "xref\n0 1\n00000000x0 00000 n\r\ntrailer<<>>", std::nullopt},
      {"a row that is not n records nothing", "xref\n0 2\n0000000010 00000 x\r\n0000000020 00000 n\r\ntrailer<<>>",
       std::vector<std::int64_t>{1}},
      {"a later row for the same number wins", "xref\n3 1\n0000000010 00000 n\r\n3 1\n0000000020 00000 n\r\ntrailer<<>>",
       std::vector<std::int64_t>{3}},
      {"UTF-8 in a row shifts its characters",
       "xref\n0 1\n0000000010\xC3\xA9" "00000 n\rtrailer<<>>", std::vector<std::int64_t>{0}},
      {"CR LF before the type letter counts as one character, so the letter moves up",
       "xref\n0 1\n0000000010 00000\r\nn\rtrailer<<>>", std::vector<std::int64_t>{0}},
      {"text after xref on the first line is ignored", "xref junk\n0 1\n0000000010 00000 n\r\n", std::vector<std::int64_t>{0}},
  };
  for (const auto& c : cases) {
    const auto section = readXRefTable(b(c.table), 0);
    // Has to stop the test on a mismatch, since the lines below dereference both sides. Where both
    // are empty there is nothing left to compare.
    ASSERT_EQ(section.has_value(), c.ids.has_value()) << c.name;
    if (!section) continue;
    std::vector<std::int64_t> ids;
    for (const auto& [id, entry] : section->entries) ids.push_back(id);
    EXPECT_EQ(ids, *c.ids) << c.name;
  }
  // Ids alone cannot show which of two rows for object 3 was kept, so its offset is checked here.
  const auto later = readXRefTable(b("xref\n3 1\n0000000010 00000 n\r\n3 1\n0000000020 00000 n\r\ntrailer<<>>"), 0);
  EXPECT_EQ(entryOf(later->entries, 3), at(20));
  EXPECT_EQ(later->size, 4);  // no /Size: largest number + 1
  EXPECT_EQ(readXRefTable(b("xre\n"), 0), std::nullopt);
}

// A cross-reference stream object with the given rows, written by hand.
std::string xrefStreamObject(const std::string& dictionaryEntries, const std::string& rows) {
  // /Length is taken from the bytes in `rows`, which may contain zeros and line breaks, so the
  // reader can rely on it instead of searching for the end.
  return "9 0 obj\n<< /Type /XRef " + dictionaryEntries + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
         rows + "\nendstream\nendobj\n";
}

TEST(XRefSections, CrossReferenceStreamRows) {
  // With widths 1, 2 and 1 these rows read: type 1, offset 16, generation 0; type 2, stream 7,
  // index 3; type 0; type 1, offset 256, generation 2. The explicit lengths are needed because a C
  // string would end at the first zero byte.
  const std::string rows = std::string("\x01\x00\x10\x00", 4) + std::string("\x02\x00\x07\x03", 4) +
                           std::string("\x00\x00\x00\xFF", 4) + std::string("\x01\x01\x00\x02", 4);
  // /Index holds pairs of first number and count, so [4 2 10 2] hands the four rows to objects 4,
  // 5, 10 and 11.
  const auto section = readXRefStream(b(xrefStreamObject("/W [1 2 1] /Index [4 2 10 2] /Size 12 /Root 4 0 R", rows)), 0);
  ASSERT_TRUE(section);
  EXPECT_TRUE(section->isXRefStream);
  EXPECT_EQ(entryOf(section->entries, 4), at(16, 0));
  EXPECT_EQ(entryOf(section->entries, 5), member(7, 3));
  EXPECT_FALSE(section->entries.contains(10));  // type 0: free
  EXPECT_EQ(entryOf(section->entries, 11), at(256, 2));
  EXPECT_EQ(section->root, 4);
  EXPECT_EQ(section->size, 12);
}

TEST(XRefSections, CrossReferenceStreamLayouts) {
  struct Case {
    std::string name;
    std::string dictionary;
    std::string rows;
    std::optional<std::vector<std::pair<std::int64_t, XRefEntry>>> entries;
  };
  // Twelve bytes, read with widths 0, 4 and 2 as offset 5, generation 1 and offset 9, generation
  // 0. With widths 0, 4, 1 and 1 the generation is the fifth byte alone, so both become 0.
  const std::string twoRows = std::string("\x00\x00\x00\x05\x00\x01", 6) + std::string("\x00\x00\x00\x09\x00\x00", 6);
  // Unusable widths make the section unreadable, while an unusable /Index leaves it readable with
  // fewer or no entries. In [1 1 5 3 20 1] object 1 takes the first row and 5 the second; 6 and 7
  // find no data left, and 20 is not reached. In the 10-byte field the two leading FF bytes fall
  // away and 42 remains.
  const std::vector<Case> cases = {
      {"W [0 4 2]: every row is type 1", "/W [0 4 2] /Index [1 2]", twoRows,
       std::vector<std::pair<std::int64_t, XRefEntry>>{{1, at(5, 1)}, {2, at(9, 0)}}},
      {"Index from /Size", "/W [0 4 2] /Size 2", twoRows,
       std::vector<std::pair<std::int64_t, XRefEntry>>{{0, at(5, 1)}, {1, at(9, 0)}}},
      {"no /Index and no /Size: no entries", "/W [0 4 2]", twoRows, std::vector<std::pair<std::int64_t, XRefEntry>>{}},
      {"rows that do not fit end every later subsection", "/W [0 4 2] /Index [1 1 5 3 20 1]", twoRows,
       std::vector<std::pair<std::int64_t, XRefEntry>>{{1, at(5, 1)}, {5, at(9, 0)}}},
      {"a fourth width widens the row unread", "/W [0 4 1 1] /Index [1 2]", twoRows,
       std::vector<std::pair<std::int64_t, XRefEntry>>{{1, at(5, 0)}, {2, at(9, 0)}}},
      {"a field wider than 8 bytes keeps its last 8",
       "/W [1 10 1] /Index [3 1]", std::string("\x01\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x2A\x00", 12),
       std::vector<std::pair<std::int64_t, XRefEntry>>{{3, at(42, 0)}}},
      {"a final unpaired index number is ignored", "/W [0 4 2] /Index [1 1 7]", twoRows,
       std::vector<std::pair<std::int64_t, XRefEntry>>{{1, at(5, 1)}}},
      {"a row width of 0 is refused", "/W [0 0 0] /Index [1 2]", twoRows, std::nullopt},
      {"a negative width is refused", "/W [1 -1 2] /Index [1 2]", twoRows, std::nullopt},
      {"fewer than three widths", "/W [4 2] /Index [1 2]", twoRows, std::nullopt},
      {"a negative count reads nothing", "/W [0 4 2] /Index [1 -2]", twoRows,
       std::vector<std::pair<std::int64_t, XRefEntry>>{}},
      {"numbers that would overflow read nothing", "/W [0 4 2] /Index [9223372036854775807 2]", twoRows,
       std::vector<std::pair<std::int64_t, XRefEntry>>{}},
  };
  for (const auto& c : cases) {
    const auto section = readXRefStream(b(xrefStreamObject(c.dictionary, c.rows)), 0);
    ASSERT_EQ(section.has_value(), c.entries.has_value()) << c.name;
    if (!section) continue;
    const auto& items = section->entries.items();
    const std::vector<std::pair<std::int64_t, XRefEntry>> read(items.begin(), items.end());
    EXPECT_EQ(read, *c.entries) << c.name;
  }
}

TEST(XRefSections, CrossReferenceStreamsThatAreNotRead) {
  // /Type without its slash, an indirect /Length (no resolver here), and an object that is no stream.
  const std::string row = "\x01\x00\x00\x00\n"s;
  // This form is readable even without the endstream keyword. It is the baseline: the first two
  // failures below change one entry of it, and the last leaves out the stream.
  ASSERT_TRUE(readXRefStream(b("9 0 obj\n<< /Type /XRef /W [1 2 1] /Size 1 /Length 4 >>\nstream\n" + row), 0));
  EXPECT_EQ(readXRefStream(b("9 0 obj\n<< /Type XRef /W [1 2 1] /Size 1 /Length 4 >>\nstream\n" + row), 0), std::nullopt);
  EXPECT_EQ(readXRefStream(b("9 0 obj\n<< /Type /XRef /W [1 2 1] /Size 1 /Length 3 0 R >>\nstream\n" + row), 0),
            std::nullopt);
  EXPECT_EQ(readXRefStream(b("9 0 obj\n<< /Type /XRef /W [1 2 1] /Size 1 >>\nendobj\n"), 0), std::nullopt);
}

TEST(XRefSections, PredictedCrossReferenceStreamUsesTheRowWidthAsColumns) {
  // Rows of /W [1 2 1] with PNG Up prediction and no /Columns.
  const std::string predicted = std::string("\x02\x01\x00\x0A\x00", 5) + std::string("\x02\x00\x00\x0A\x00", 5);
  const auto packed = *core::deflate(core::bytesOf(predicted), 1 << 20);
  // The packed bytes are copied by range, not as a C string, because they may contain zeros.
  const std::string object = xrefStreamObject("/W [1 2 1] /Index [1 2] /Filter /FlateDecode /DecodeParms << /Predictor 12 >>",
                                              std::string(packed.begin(), packed.end()));
  const auto section = readXRefStream(b(object), 0);
  ASSERT_TRUE(section);
  EXPECT_EQ(entryOf(section->entries, 1), at(10));
  EXPECT_EQ(entryOf(section->entries, 2), at(20));
}

TEST(XRefSections, ReadObjectAtOffset) {
  // Objects are packed together with varying white space, so one buffer covers a dictionary with a
  // stream, plain values, a length that is too large and a length held by another object.
  const Bytes data = b("junk  % comment\n 7 0 obj\n<< /Length 5 >>\nstream\r\nHELLO\nendstream\nendobj\n"
                       "8 0 obj [1 2] endobj 9 0 obj\n  42  \nendobj 10 0 obj << /Length 99 >> stream\nshort\n"
                       "11 0 obj << /Length 12 0 R >> stream\nABC\nendstream 12 0 obj 3 endobj <41> ");
  // Offset 4 lies before the header, on the spaces ahead of the comment, so both have to be
  // skipped to reach the object.
  const auto seven = readObject(data, 4);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->dictionary, b("<< /Length 5 >>"));
  EXPECT_EQ(seven->stream, b("HELLO"));
  EXPECT_EQ(seven->literal, std::nullopt);
  // Looks offsets up by text, so the buffer above can be edited without recounting. The first
  // match is taken, so a marker must not occur earlier in the data.
  const auto find = [&](std::string_view marker) {
    return static_cast<std::int64_t>(latin1View(data).find(marker));
  };
  EXPECT_EQ(readObject(data, find("8 0 obj"))->literal, "[1 2]");
  EXPECT_EQ(readObject(data, find("9 0 obj"))->literal, "42");
  EXPECT_EQ(readObject(data, find("10 0 obj"))->stream, std::nullopt);  // the length runs past the end
  EXPECT_EQ(readObject(data, find("11 0 obj"))->stream, std::nullopt);  // indirect, and no resolver
  // Stands in for looking up object 12 and returns its value as text. The sign in +3 shows that
  // the length is parsed as a signed integer, not matched as plain digits.
  const ObjectResolver resolver = [](std::int64_t id) -> std::optional<std::string> {
    return id == 12 ? std::optional<std::string>("+3") : std::nullopt;
  };
  EXPECT_EQ(readObject(data, find("11 0 obj"), resolver)->stream, b("ABC"));
  // Starts at the space before a value that has no object header, so a header is optional to the
  // reader.
  EXPECT_EQ(readObject(data, find("<41>") - 1)->dictionary, b("<41>"));  // a hex string lands in `dictionary`
  EXPECT_EQ(readObject(data, -1), std::nullopt);
  // The offset just past the last byte is already out of range.
  EXPECT_EQ(readObject(data, static_cast<std::int64_t>(data.size())), std::nullopt);
}

TEST(XRefSections, SmallReaders) {
  EXPECT_EQ(nameValue("Type", b("<< /Type /XRef >>")), "XRef");
  EXPECT_EQ(nameValue("Type", b("<< /Type XRef >>")), std::nullopt);
  EXPECT_EQ(nameValue("Type", b("<< >>")), std::nullopt);
  // Brackets, angle brackets and slashes separate the tokens, and what is not an integer, here R
  // and x, is dropped. The reference 2 0 R therefore leaves a 2 and a 0 behind.
  EXPECT_EQ(integerArray(b("[1 2 0 R <3> /4 x 5]")), (std::vector<std::int64_t>{1, 2, 0, 3, 4, 5}));
  EXPECT_EQ(integerArray(std::nullopt), std::vector<std::int64_t>{});
  EXPECT_EQ(firstStringBytes(b("[<0102><0304>]")), (Bytes{1, 2}));
  // A string that stands alone is accepted as well as the first one in an array.
  EXPECT_EQ(firstStringBytes(b(" (id) ")), b("id"));
  EXPECT_EQ(firstStringBytes(b("[ ]")), std::nullopt);
  EXPECT_EQ(firstStringBytes(b("[")), std::nullopt);
  EXPECT_EQ(streamLength(b("<< /Length 7 >>")), 7);
  EXPECT_EQ(streamLength(std::nullopt), std::nullopt);
}

// A file of `sections` classic sections; section k (1 = oldest) rewrites object 3 and adds object 10 + k.
// /Root stands in every trailer, or in the oldest one only.
Bytes chainOfSections(int sections, bool rootInEveryTrailer, bool loopNewestToItself = false) {
  PdfFixtureBuilder pdf;
  // Empty for the oldest section, which therefore gets no /Prev and ends the chain.
  std::optional<std::int64_t> previous;
  for (int k = 1; k <= sections; ++k) {
    if (k == 1) pdf.object(1, "<< /Type /Catalog >>");
    pdf.object(3, "<< /Revision " + std::to_string(k) + " >>");
    pdf.object(10 + k, "<< >>");
    // The highest number so far is 10 + k, so /Size is one more.
    std::string trailer = "/Size " + std::to_string(11 + k);
    if (k == 1 || rootInEveryTrailer) trailer += " /Root 1 0 R";
    // The table will start at the current end of the text, so its offset is known before it is
    // written and a trailer can refer to its own section.
    const std::int64_t offset = pdf.size();
    if (previous) trailer += " /Prev " + std::to_string(*previous);
    if (loopNewestToItself && k == sections) trailer += " /Prev " + std::to_string(offset);
    previous = pdf.classicSection(trailer);
  }
  pdf.startxref(*previous);
  return pdf.bytes();
}

TEST(XRefSections, ChainReadsAtMostEightSections) {
  // The counts lie on both sides of the limit of eight. With nine sections object 11 is out of
  // reach and 12 to 19 are found.
  for (int sections : {1, 7, 8, 9, 13}) {
    const SectionChain chain = readSectionChain(chainOfSections(sections, true));
    const int read = std::min(sections, core::limits::kMaxXRefSections);
    // Objects 11.. belong to one section each: only the newest eight are there.
    for (int k = 1; k <= sections; ++k) EXPECT_EQ(chain.entries.contains(10 + k), k > sections - read) << sections;
    // The newest section has the highest number and the largest /Size, so neither value changes
    // when older sections are left unread.
    EXPECT_EQ(chain.maxID, 10 + sections);
    EXPECT_EQ(chain.size, 11 + sections);
    // From nine sections on, the entry of object 1 is itself out of reach, so the root number is
    // taken from a trailer without needing an entry.
    EXPECT_EQ(chain.root, 1);
  }
  // The root named only by the oldest of nine sections is out of reach.
  EXPECT_EQ(readSectionChain(chainOfSections(8, false)).root, 1);
  EXPECT_THROW(readSectionChain(chainOfSections(9, false)), OriginalFormSaveError);
}

TEST(XRefSections, ChainPrevLoopEnds) {
  // The call has to return at all; object 12 belongs to the newest of the two sections.
  const SectionChain chain = readSectionChain(chainOfSections(2, true, /*loopNewestToItself=*/true));
  EXPECT_EQ(chain.root, 1);
  EXPECT_TRUE(chain.entries.contains(12));
}

TEST(XRefSections, ChainMergesNewestFirst) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  const std::int64_t oldSeven = pdf.object(7, "<< /Old true >>");
  pdf.object(8, "<< /Old true >>");
  // Objects 20 and 21 are not in the file. Just their numbers in the trailer matter for this test.
  const std::int64_t older = pdf.classicSection("/Size 30 /Root 1 0 R /Encrypt 20 0 R /Info 21 0 R /ID [<01><02>]");
  const std::int64_t newEight = pdf.object(8, "<< /New true >>");
  // Taken before the raw text is appended, so it is the offset of the keyword xref.
  const std::int64_t newest = pdf.size();
  // Written by hand because classicSection would list object 8 alone, and this test needs a free
  // row for object 7 beside it. The offset is padded to ten digits to keep the row at 20 bytes,
  // and the trailer leaves out /Root, /Encrypt, /Info and /ID so that their origin can be told.
  pdf.raw("xref\n7 2\n0000000000 00001 f\r\n" + std::string(10 - std::to_string(newEight).size(), '0') +
          std::to_string(newEight) + " 00000 n\r\ntrailer\n<< /Size 9 /Prev " + std::to_string(older) + " >>\n");
  pdf.startxref(newest);
  const SectionChain chain = readSectionChain(pdf.bytes());
  EXPECT_EQ(chain.startxref, newest);
  EXPECT_EQ(entryOf(chain.entries, 7), at(oldSeven));   // free in the newest, in use in the older
  EXPECT_EQ(entryOf(chain.entries, 8), at(newEight));   // the newest wins
  EXPECT_EQ(chain.root, 1);                             // from the older trailer
  EXPECT_EQ(chain.size, 30);                            // the older /Size counts too
  EXPECT_EQ(chain.encryptID, std::nullopt);             // these come from the newest only
  EXPECT_EQ(chain.infoID, std::nullopt);
  EXPECT_EQ(chain.idToken, std::nullopt);
  EXPECT_FALSE(chain.usesXRefStream);
}

TEST(XRefSections, ChainOfStreamsAndTables) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  const std::int64_t table = pdf.classicSection("/Size 2 /Root 1 0 R");
  pdf.object(2, "<< >>");
  // Uses the builder's default widths and compression, so reading this section also passes through
  // inflation.
  const std::int64_t stream = pdf.streamSection(3, "/Size 4 /Prev " + std::to_string(table) + " /Info 2 0 R /ID [<AA><BB>]");
  pdf.startxref(stream);
  const SectionChain chain = readSectionChain(pdf.bytes());
  EXPECT_TRUE(chain.usesXRefStream);
  EXPECT_EQ(chain.infoID, 2);
  EXPECT_EQ(chain.idToken, b("[<AA><BB>]"));
  // Object 1 comes from the table, object 2 from the stream section, and object 3 is the
  // cross-reference stream listing itself.
  EXPECT_EQ(chain.entries.size(), 3u);
  EXPECT_EQ(chain.size, 4);
}

TEST(XRefSections, ChainErrors) {
  // Turns the exception into a value so that its kind and text can be compared. An exception of
  // another type passes through and fails the test.
  const auto errorOf = [](const std::string& text) -> std::optional<OriginalFormSaveError> {
    try {
      readSectionChain(b(text));
    } catch (const OriginalFormSaveError& error) {
      return error;
    }
    return std::nullopt;
  };
  const auto noStart = errorOf("%PDF-1.4\nno keyword");
  ASSERT_TRUE(noStart);
  EXPECT_EQ(noStart->kind(), OriginalFormSaveError::Kind::noStartXRef);
  EXPECT_STREQ(noStart->what(), "No startxref, so an incremental update cannot be appended.");
  // Offset 9 is right behind the header line, where the table starts. The section is readable, so
  // the missing /Root is the sole cause of the error.
  const auto noRoot = errorOf("%PDF-1.4\nxref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF");
  ASSERT_TRUE(noRoot);
  EXPECT_EQ(noRoot->kind(), OriginalFormSaveError::Kind::noRoot);
  EXPECT_EQ(noRoot->description(), "The trailer has no /Root, so an incremental update cannot be appended.");
  // A startxref that points at nothing readable is a missing root as well.
  EXPECT_EQ(errorOf("%PDF-1.4\nstartxref\n2\n%%EOF")->kind(), OriginalFormSaveError::Kind::noRoot);
}

}  // namespace
}  // namespace objects
