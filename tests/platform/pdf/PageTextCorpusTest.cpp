// Page text and search of real files: the same whether the pages are read on one thread or on several.

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/TextSearch.h"
#include "support/TestSupport.h"

namespace {

// Everything a reader of the texts sees: each page's characters with their boxes and lines, the lines, and
// where and what every match of a few queries is.
struct ReadDocument {
  std::vector<std::tuple<char32_t, gfx::Rect, int>> characters;
  std::vector<std::tuple<int, int, int, gfx::Rect>> lines;
  std::vector<std::tuple<std::string, int, int, int, std::string, gfx::Rect>> matches;
  friend bool operator==(const ReadDocument&, const ReadDocument&) = default;
};

ReadDocument readWith(const std::string& path, const std::string& password, std::size_t workers) {
  ReadDocument read;
  auto document = pdf::Document::open(testsupport::readBytes(path));
  if (!password.empty()) {
    EXPECT_TRUE(document->unlock(password));
  }
  document->readPageTexts(workers);
  for (const char* query : {"the", "e", "PAGE", "of the", "zł", "α", "1"}) {
    for (const auto& match : pdf::findString(*document, query)) {
      const auto& run = match.runs().at(0);
      read.matches.emplace_back(query, run.page->index(), run.begin, run.end, match.string(),
                                match.boundsForPage(*run.page));
    }
  }
  for (int p = 0; p < document->pageCount(); ++p) {
    const auto text = document->page(p)->text();
    const auto characters = text->characters();
    for (std::size_t i = 0; i < characters.size(); ++i)
      read.characters.emplace_back(characters[i].code, characters[i].box, characters[i].line);
    for (const auto& line : text->lines()) read.lines.emplace_back(p, line.begin, line.end, line.bounds);
  }
  return read;
}

TEST(PageTextCorpusTest, EveryFileReadsAndSearchesTheSameOnOneOrMoreThreads) {
  RAV_REQUIRE_CORPUS();
  std::map<std::string, std::string> passwords;
  for (auto& row : testsupport::readTable("PASSWORDS.tsv")) passwords[row["file"]] = row["user_password"];
  int files = 0;
  for (auto& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string path = testsupport::corpusFile(row["file"]);
    SCOPED_TRACE(row["file"]);
    ReadDocument alone;
    try {
      alone = readWith(path, passwords[row["file"]], 1);
    } catch (const std::exception&) {
      continue;  // a file that does not open is another test's business
    }
    ++files;
    for (const std::size_t workers : {4u, 0u}) EXPECT_TRUE(readWith(path, passwords[row["file"]], workers) == alone) << workers;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
