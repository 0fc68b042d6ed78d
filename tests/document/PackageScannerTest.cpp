/*
 * Runs the scanner over small files built in memory, from its simplest reads up to whole streams:
 * integers, keys and lines first, then cross-reference tables and trailer values, then the data of
 * an object found through a table entry. Small helpers lay out rows, tables and objects at known
 * byte offsets, so the expected positions can be worked out by hand. Refused input shows up as an
 * empty optional.
 */
#include <gtest/gtest.h>

#include "document/PackageScanner.h"
#include "platform/core/Zlib.h"

namespace document::PDFWriting::ClassicPDF {
namespace {

using core::bytesOf;

std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct IntegerCase {
  const char* input;
  std::optional<std::int64_t> expected;
};

TEST(PackageScanner, ScanIntegerSkipsSpacesAndLineEndsButNotTabs) {
  // The largest 64-bit value is still read; one more gives nothing instead of wrapping round.
  for (const IntegerCase& c : {IntegerCase{" \r\n42 ", 42}, IntegerCase{"\t42", std::nullopt},
                               IntegerCase{"-4", std::nullopt}, IntegerCase{"9223372036854775807", INT64_MAX},
                               IntegerCase{"9223372036854775808", std::nullopt}, IntegerCase{"", std::nullopt}}) {
    std::int64_t cursor = 0;
    EXPECT_EQ(scanInteger(bytesOf(c.input), cursor), c.expected) << c.input;
  }
}

TEST(PackageScanner, IntegerForKeySkipsLengthKeysStringsAndLooksWithin600Bytes) {
  struct Case {
    std::string input;
    std::optional<std::int64_t> expected;
  };
  // The window counts from the start position. With 585 spaces the nine-byte key ends at 594, one
  // space follows and the digits sit at 595 and 596; with 600 spaces the key itself starts
  // outside. A tab is accepted between key and number here, though scanInteger alone refuses one.
  const std::vector<Case> cases = {
      {"/Template 12 0 R", 12},
      {"/TemplateLength 4 /Template 12 0 R", 12},
      {"/Template\t\r\n 12 0 R", 12},
      {"/Template <0A>", std::nullopt},
      {std::string(585, ' ') + "/Template 12", 12},  // 595: inside the window
      {std::string(600, ' ') + "/Template 12", std::nullopt},
      {std::string(589, ' ') + "/Template", std::nullopt},  // nothing but the window's end after the key
  };
  for (const Case& c : cases) EXPECT_EQ(integerForKey("Template", bytesOf(c.input), 0), c.expected) << c.input;
}

TEST(PackageScanner, StartXRefNeedsLineSpaceAndAnOffsetInsideTheBytes) {
  EXPECT_EQ(startXRef(bytesOf("xref\nstartxref\n3\n%%EOF\n")), 3);
  EXPECT_FALSE(startXRef(bytesOf("xref\nstartxref\t3\n%%EOF\n")));
  EXPECT_FALSE(startXRef(bytesOf("startxref 12")));  // 12 bytes long: the offset is its length
  // Both offsets lie inside the 24 bytes, so the result shows that the last startxref wins.
  EXPECT_EQ(startXRef(bytesOf("startxref 1\nstartxref 2\n")), 2);
}

TEST(PackageScanner, ReadLineEndsAtLfCrOrCrLf) {
  const Bytes bytes = bytesOf("a\r\nb\rc\n\rd");
  std::int64_t cursor = 0;
  std::vector<std::string> lines;
  while (auto line = readLine(bytes, cursor)) lines.push_back(*line);
  // CR LF counts as one line end but LF CR as two, which gives the empty line before "d". The last
  // line needs no line end.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
}

// Each row is 18 characters plus its line end, so the default makes 20 bytes. Offsets run up from
// 100, which lets a test tell which row an entry came from.
std::string rows(int count, const char* end = "\r\n") {
  std::string out;
  for (int i = 0; i < count; ++i) {
    char row[32];
    std::snprintf(row, sizeof row, "%010d 00000 n%s", 100 + i, end);
    out += row;
  }
  return out;
}

// The header line is nine bytes long, so the table starts at offset 9, the value written after
// startxref.
std::optional<XRefTable> tableOf(const std::string& table) {
  return readXRefTable(bytesOf("%PDF-1.4\n" + table + "startxref\n9\n%%EOF\n"));
}

TEST(PackageScanner, ReadsTwentyByteRowsWhateverTheirLineEnds) {
  const std::string head = "xref\n0 3\n";
  const auto table = tableOf(head + rows(3) + "trailer\n");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->offset, 9);
  // The tail is the first byte after the rows: 9 + 9 for the head + 3 rows of 20 = 78, where
  // "trailer" begins.
  EXPECT_EQ(table->tail, 9 + static_cast<std::int64_t>(head.size()) + 60);
  EXPECT_EQ(table->entries.size(), 3u);
  EXPECT_EQ(table->entries.at(2), (Entry{102, 0, true}));

  // 19-byte rows shift every row after the first: the table cannot be read as written.
  const auto shifted = tableOf(head + rows(3, "\n") + "trailer\n");
  // Either a refusal or a wrong table passes; only three entries with a correct third one would
  // fail.
  EXPECT_TRUE(!shifted || shifted->entries.size() != 3 || shifted->entries.at(2) != (Entry{102, 0, true}));
  // Running out of bytes inside a row makes the table unreadable.
  EXPECT_FALSE(readXRefTable(bytesOf("%PDF-1.4\nxref\n0 3\n" + rows(2) + "0000startxref\n9\n")));
}

TEST(PackageScanner, TableEndsAtAZeroCountOrALongHeaderLine) {
  struct Case {
    std::string table;
    std::size_t entries;
  };
  // A section "5 1" that is reached adds a third entry, so a count of 2 means reading stopped
  // before it.
  const std::vector<Case> cases = {
      {"xref\n0 2\n" + rows(2) + "0 0\n5 1\n" + rows(1), 2},
      {"xref\n0 2\n" + rows(2) + "5" + std::string(15, ' ') + "\t1\n" + rows(1), 2},  // 18 characters
      {"xref\n0 2\n" + rows(2) + "5" + std::string(14, ' ') + "\t1\n" + rows(1), 3},  // 17 characters
      {"xref\n0 2\n" + rows(2) + "trailer\n5 1\n" + rows(1), 2},
  };
  for (const Case& c : cases) {
    const auto table = tableOf(c.table);
    ASSERT_TRUE(table) << c.table;
    EXPECT_EQ(table->entries.size(), c.entries) << c.table;
  }
}

TEST(PackageScanner, LaterRowsWinAndOnlyNMarksInUse) {
  // Object 1 is listed twice, first at offset 101 and then at 555; the second row replaces the
  // first.
  const auto table = tableOf("xref\n0 2\n" + rows(2) + "1 1\n0000000555 00003 f\r\n");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->entries.at(1), (Entry{555, 3, false}));
  const auto odd = tableOf("xref\n0 1\n0000000009 00000 x\r\n");
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->entries.at(0).inUse);
}

TEST(PackageScanner, TrailerValuesAreCutAtTheNextSlashOrBracket) {
  const Bytes trailer = bytesOf("trailer << /Root 1 0 R /Info 2 0 R >>");
  EXPECT_EQ(trailerValue("Root", trailer, 0), "1 0 R");
  EXPECT_EQ(trailerValue("Info", trailer, 0), "2 0 R");
  EXPECT_EQ(trailerValue("Root", bytesOf("/Root 7 0 R>>"), 0), "7 0 R");
  EXPECT_FALSE(trailerValue("Info", bytesOf("<< /Root 1 0 R >>"), 0));
  // Only a blank lies between the key and the bracket, and that counts as no value.
  EXPECT_FALSE(trailerValue("Root", bytesOf("<< /Root >>"), 0));
}

// Enters object 4 at byte 9, right after the header line. An earlier entry 4 in the map is
// overwritten, so a shared map describes only the file built last.
Bytes withObject(const std::string& object, std::map<std::int64_t, Entry>& entries, bool inUse = true) {
  const std::string head = "%PDF-1.4\n";
  entries[4] = Entry{static_cast<std::int64_t>(head.size()), 0, inUse};
  return bytesOf(head + object);
}

TEST(PackageScanner, StreamDataStartsAfterEveryKindOfLineEnd) {
  for (const char* end : {"\r\n", "\n", "\r", ""}) {
    std::map<std::int64_t, Entry> entries;
    const Bytes file = withObject(std::string("4 0 obj << /Length 3 >> stream") + end + "abc\nendstream", entries);
    const auto data = streamData(4, entries, file);
    ASSERT_TRUE(data);
    EXPECT_EQ(text(*data), "abc");
  }
}

TEST(PackageScanner, StreamDataRefusesFreeRowsAndShortData) {
  std::map<std::int64_t, Entry> entries;
  const Bytes free = withObject("4 0 obj << /Length 3 >> stream\nabc", entries, false);
  EXPECT_FALSE(streamData(4, entries, free));
  // This call marks entry 4 as in use again, so the refusal below comes from the length of 30 and
  // not from a free row.
  const Bytes shortData = withObject("4 0 obj << /Length 30 >> stream\nabc", entries);
  EXPECT_FALSE(streamData(4, entries, shortData));
  EXPECT_FALSE(streamData(5, entries, shortData));
}

TEST(PackageScanner, StreamDataInflatesRebuiltZlibStreamsAndBareDeflate) {
  const std::string content(500, 'x');
  const Bytes zlib = *core::deflate(bytesOf(content), 10000);
  // A zlib stream is a two-byte header, the deflate data and a four-byte checksum, highest byte
  // first. The body keeps only the middle part; the parameters below carry the rest as numbers.
  const Bytes body(zlib.begin() + 2, zlib.end() - 4);
  const std::uint32_t adler = (std::uint32_t{zlib[zlib.size() - 4]} << 24) | (zlib[zlib.size() - 3] << 16) |
                              (zlib[zlib.size() - 2] << 8) | zlib[zlib.size() - 1];
  const std::string data(body.begin(), body.end());
  const std::string length = std::to_string(body.size());
  const std::string params = " /Params << /Size 500 /RAVAvidirCMF " + std::to_string(zlib[0]) + " /RAVAvidirFLG " +
                             std::to_string(zlib[1]) + " /RAVAvidirAdler ";
  struct Case {
    std::string dictionary;
    std::string data;
    std::optional<std::string> expected;
  };
  // A checksum that is wrong, or too large for 32 bits, still yields the content. A complete zlib
  // stream needs no recorded header, and a size of 0 gives empty data, not a refusal.
  const std::vector<Case> cases = {
      {"/Length " + length + params + std::to_string(adler) + " >> /Filter /FlateDecode", data, content},
      {"/Length " + length + params + std::to_string(adler ^ 1) + " >> /Filter /FlateDecode", data, content},
      {"/Length " + length + params + "4294967296 >> /Filter /FlateDecode", data, content},
      {"/Length " + length + " /Params << /Size 499 >> /Filter /FlateDecode", data, std::nullopt},
      {"/Length " + std::to_string(zlib.size()) + " /Params << /Size 500 >> /Filter /FlateDecode",
       std::string(zlib.begin(), zlib.end()), content},
      {"/Length 0 /Params << /Size 0 >> /Filter /FlateDecode", "", ""},
      // A size beyond what 10 bytes can expand to is refused before anything is allocated for it.
      {"/Length 10 /Params << /Size 900000000 >> /Filter /FlateDecode", data.substr(0, 10), std::nullopt},
  };
  for (const Case& c : cases) {
    std::map<std::int64_t, Entry> entries;
    const Bytes file = withObject("4 0 obj << " + c.dictionary + " >> stream\n" + c.data + "\nendstream", entries);
    const auto got = streamData(4, entries, file);
    // Presence has to agree first, because the comparison below dereferences both optionals.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.dictionary;
    if (got) {
      EXPECT_EQ(text(*got), *c.expected) << c.dictionary;
    }
  }
}

TEST(PackageScanner, HexStringsTakePairsAndRefuseOddDigits) {
  struct Case {
    const char* input;
    std::optional<std::string> expected;
  };
  // White space between pairs is skipped and a missing closing bracket is tolerated, but a missing
  // opening one, an odd digit count or a non-hex character is refused.
  for (const Case& c : {Case{"<4A 42>", "JB"}, Case{"<>", ""}, Case{"<4A4>", std::nullopt},
                        Case{"<4a\t\r\n42", "JB"}, Case{"<4A4", std::nullopt}, Case{"<4G>", std::nullopt},
                        Case{"4A>", std::nullopt}}) {
    const auto got = hexString(bytesOf(c.input), 0);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.input;
    if (got) {
      EXPECT_EQ(text(*got), *c.expected) << c.input;
    }
  }
}

TEST(PackageScanner, InflateGivesExactlyTheExpectedSize) {
  // The stream holds 100 bytes, so 99 and 101 are both refused. An expected size of 0 gives an
  // empty result even for this stream, and deflating nothing gives no bytes at all, not even a
  // zlib header.
  const Bytes zlib = *deflate(bytesOf(std::string(100, 'a')));
  EXPECT_EQ(inflate(zlib, 100)->size(), 100u);
  EXPECT_FALSE(inflate(zlib, 99));
  EXPECT_FALSE(inflate(zlib, 101));
  EXPECT_FALSE(inflate(zlib, -1));
  EXPECT_TRUE(inflate(zlib, 0)->empty());
  EXPECT_TRUE(deflate({})->empty());
}

}  // namespace
}  // namespace document::PDFWriting::ClassicPDF
