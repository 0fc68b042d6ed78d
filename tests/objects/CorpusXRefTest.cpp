// The cross-reference reader over the real-world corpus, compared with what qpdf reads from each file.
#include <gtest/gtest.h>

#include "objects/CorpusSupport.h"
#include "objects/Dictionary.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/XRefSections.h"
#include "platform/core/InputLimits.h"

namespace objects {
namespace {

using testing::CorpusFile;

Bytes readCorpusFile(const CorpusFile& file) {
  return testsupport::readBytes(file.path);
}

// The strings of an /ID value as lower-case hex.
std::vector<std::string> idStringsHex(const Bytes& token) {
  // Walks the strings one by one: skip blanks, find the end of the value, decode it, go on from
  // there. The opening bracket is stepped over once, so both an array and a bare string are
  // accepted.
  std::vector<std::string> strings;
  std::int64_t i = skipWhitespaceAndComments(token, 0);
  if (i < static_cast<std::int64_t>(token.size()) && token[static_cast<std::size_t>(i)] == '[') ++i;
  for (;;) {
    i = skipWhitespaceAndComments(token, i);
    const auto end = valueEnd(token, i);
    // At the closing "]" valueEnd() returns the position it was given, and past the end of the
    // token it returns nothing. Both end the loop; without the first check it would never advance.
    if (!end || *end == i) break;
    const auto bytes = stringBytes(ByteView(token).subspan(static_cast<std::size_t>(i), static_cast<std::size_t>(*end - i)));
    if (!bytes) break;
    strings.push_back(core::hexLower(*bytes));
    i = *end;
  }
  return strings;
}

// Each fact of the chain's trailer is compared with qpdf's, including the absent ones: both sides
// are optionals, so a missing /Encrypt or /Info has to be missing in both readers.
TEST(CorpusXRef, TrailerFactsAgreeWithQpdf) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  const auto files = testing::corpusFiles();
  ASSERT_FALSE(files.empty()) << "MANIFEST.tsv lists no file";
  for (const auto& file : files) {
    if (file.damaged) continue;
    SCOPED_TRACE(file.name);
    const Bytes data = readCorpusFile(file);
    SectionChain chain;
    ASSERT_NO_THROW(chain = readSectionChain(data));
    const auto qpdf = testing::qpdfTrailer(file);
    ASSERT_TRUE(qpdf);
    // The chain's root is a plain number, so it is wrapped to compare with qpdf's optional; a
    // trailer in which qpdf finds no /Root then fails here.
    EXPECT_EQ(std::optional<std::int64_t>(chain.root), qpdf->root);
    EXPECT_EQ(chain.encryptID, qpdf->encrypt);
    EXPECT_EQ(chain.infoID, qpdf->info);
    EXPECT_EQ(chain.usesXRefStream, qpdf->xrefStream);
    ASSERT_TRUE(qpdf->size);
    EXPECT_EQ(chain.size, *qpdf->size);
    // Either both readers have an /ID or neither has; the strings are compared as hex because the
    // two may write the same bytes differently.
    ASSERT_TRUE(chain.idToken.has_value() == !qpdf->idHex.empty());
    if (chain.idToken) {
      EXPECT_EQ(idStringsHex(*chain.idToken), qpdf->idHex);
    }
  }
}

// Follows the sections by hand with readSection() rather than readSectionChain(), so that each
// step from one section to its previous one is checked against the manifest's newest-first list.
TEST(CorpusXRef, SectionsAlongPrevMatchTheByteScan) {
  RAV_REQUIRE_CORPUS();
  for (const auto& file : testing::corpusFiles()) {
    if (file.damaged) continue;
    SCOPED_TRACE(file.name);
    const Bytes data = readCorpusFile(file);
    auto offset = findStartXRef(data);
    ASSERT_TRUE(offset);
    // A chain longer than the reader's limit is followed only up to that limit.
    const std::size_t expected = std::min<std::size_t>(file.sections.size(), core::limits::kMaxXRefSections);
    for (std::size_t k = 0; k < expected; ++k) {
      const auto section = readSection(data, *offset);
      ASSERT_TRUE(section) << "section " << k << ": " << file.sections[k];
      // This is a test for a prefix: "stream W[1 2 1] P12" counts as a stream section, while
      // "table" and "hybrid" do not.
      EXPECT_EQ(section->isXRefStream, file.sections[k].rfind("stream", 0) == 0) << file.sections[k];
      // The comparison is with the full list, not with `expected`. When the limit cuts the walk
      // short, the last section visited must therefore still name a previous one; only the oldest
      // section of the file must have none.
      if (k + 1 < file.sections.size()) {
        ASSERT_TRUE(section->previous);
        offset = section->previous;
      } else {
        EXPECT_FALSE(section->previous);
      }
    }
  }
}

// Checks the entries twice: against qpdf's table, and against the file itself by reading the
// object header at each uncompressed offset. The second check also covers hybrid files, whose
// uncompressed entries are not compared with qpdf.
TEST(CorpusXRef, EntriesAgreeWithQpdfAndPointAtTheirObjects) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  for (const auto& file : testing::corpusFiles()) {
    if (file.damaged) continue;
    SCOPED_TRACE(file.name);
    const Bytes data = readCorpusFile(file);
    const SectionChain chain = readSectionChain(data);
    const auto qpdf = testing::qpdfXRef(file);
    // Hybrid files list some objects only in the /XRefStm stream, which this reader leaves alone, and
    // long chains hold older sections that it does not reach; otherwise both readers see the same table.
    const bool hybrid = file.sections.front() == "hybrid";
    const bool complete = file.sections.size() <= core::limits::kMaxXRefSections && !hybrid;
    if (complete) {
      // Equal sizes, together with the lookups below, show that qpdf lists no object which this
      // reader lacks.
      EXPECT_EQ(chain.entries.size(), qpdf.size());
    }
    for (const auto& [id, entry] : chain.entries) {
      const auto theirs = qpdf.find(id);
      if (const auto* member = std::get_if<XRefEntry::Compressed>(&entry.kind)) {
        ASSERT_NE(theirs, qpdf.end()) << id;
        EXPECT_TRUE(theirs->second.compressed) << id;
        EXPECT_EQ(member->objectStream, theirs->second.first) << id;
        EXPECT_EQ(member->index, theirs->second.second) << id;
        // A compressed entry has no offset of its own in the file, so the header check below does
        // not apply to it.
        continue;
      }
      const auto& place = std::get<XRefEntry::Uncompressed>(entry.kind);
      if (!hybrid) {
        ASSERT_NE(theirs, qpdf.end()) << id;
        EXPECT_FALSE(theirs->second.compressed) << id;
        EXPECT_EQ(place.offset, theirs->second.first) << id;
        EXPECT_EQ(place.generation, theirs->second.second) << id;
      }
      // The object's own header names the same number and generation.
      const std::int64_t numberStart = skipWhitespaceAndComments(data, place.offset);
      // For "7 0 obj" at the offset, the first token "7" must equal the entry's key and the second
      // token "0" its generation.
      const std::int64_t numberEnd = tokenEnd(data, numberStart);
      const std::int64_t generationStart = skipWhitespaceAndComments(data, numberEnd);
      const std::int64_t generationEnd = tokenEnd(data, generationStart);
      const auto text = [&](std::int64_t from, std::int64_t to) {
        return std::string(latin1View(ByteView(data).subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))));
      };
      EXPECT_EQ(decimalInteger(text(numberStart, numberEnd)), id);
      EXPECT_EQ(decimalInteger(text(generationStart, generationEnd)), place.generation) << id;
      EXPECT_TRUE(readObject(data, place.offset)) << id;
    }
  }
}

// Damaged files give an error of the section chain or a chain; they never crash or hang.
TEST(CorpusXRef, DamagedFilesGiveTheirErrorOrWhatIsLeft) {
  RAV_REQUIRE_CORPUS();
  using Kind = OriginalFormSaveError::Kind;
  // An empty value means that the chain must be read without an error; a kind means that exactly
  // this error must be thrown.
  const std::map<std::string, std::optional<Kind>> expected = {
      {"gen-dmg-bad-startxref.pdf", Kind::noRoot},
      {"gen-dmg-junk-around.pdf", Kind::noRoot},
      {"gen-dmg-last-update-truncated.pdf", std::nullopt},
      {"gen-dmg-no-trailer.pdf", Kind::noRoot},
      {"gen-dmg-truncated.pdf", Kind::noStartXRef},
      {"gen-dmg-xref-entries-shifted.pdf", std::nullopt},
      {"gen-dmg-xrefstream-bad-prev.pdf", std::nullopt},
      {"pub-qpdf-dmg-leading-junk-r3.pdf", Kind::noRoot},
      {"pub-qpdf-dmg-prev-loop.pdf", std::nullopt},
      {"pub-qpdf-dmg-xref-entry-errors.pdf", Kind::noRoot},
  };
  int damaged = 0;
  for (const auto& file : testing::corpusFiles()) {
    if (!file.damaged) continue;
    ++damaged;
    SCOPED_TRACE(file.name);
    // A damaged file that is new to the manifest fails here until it has a row in the table. The
    // check also has to come before expected.at(), which throws for an unknown name.
    ASSERT_TRUE(expected.count(file.name));
    std::optional<Kind> error;
    try {
      readSectionChain(readCorpusFile(file));
    } catch (const OriginalFormSaveError& thrown) {
      // Only this error type is caught; another exception leaves the test body and fails the test.
      error = thrown.kind();
    }
    EXPECT_EQ(error, expected.at(file.name));
  }
  // Catches the opposite case, a file listed in the table that the manifest no longer has.
  EXPECT_EQ(damaged, static_cast<int>(expected.size()));
}

}  // namespace
}  // namespace objects
