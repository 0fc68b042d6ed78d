#include <gtest/gtest.h>

#include <mutex>
#include <tuple>

#include "AnnotationFixtures.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/TextSearch.h"
#include "support/TestSupport.h"

namespace {

using pdf::findString;

std::vector<std::string> strings(const std::vector<pdf::TextSelection>& matches) {
  std::vector<std::string> out;
  for (const auto& m : matches) out.push_back(m.string());
  return out;
}

TEST(TextSearchTest, IgnoresCaseAndFindsInPageThenReadingOrder) {
  auto document = annotest::open(annotest::textPdf({{"Apple pie", "APPLE tart"}, {"no fruit", "apple; ApPlE"}}));
  const auto matches = findString(*document, "apple");
  ASSERT_EQ(strings(matches), (std::vector<std::string>{"Apple", "APPLE", "apple", "ApPlE"}));
  EXPECT_EQ(matches[1].pages()[0]->index(), 0);
  EXPECT_EQ(matches[2].pages()[0]->index(), 1);
  // Each match knows where it is on its page.
  const gfx::Rect second = matches[1].boundsForPage(*document->page(0));
  EXPECT_NEAR(second.minX(), 72, 0.5);
  EXPECT_LT(second.minY(), 706);
  EXPECT_GT(second.maxY(), 706);
  EXPECT_EQ(strings(findString(*document, "ÄPFEL")), std::vector<std::string>{});
}

TEST(TextSearchTest, CaseFoldingCoversMoreThanAscii) {
  auto document =
      annotest::open(annotest::textPdf({{"\xC4rger \xFC"
                                         "ber \xC4RGER"}}));  // WinAnsi bytes
  EXPECT_EQ(findString(*document, "ärger").size(), 2u);
  EXPECT_EQ(findString(*document, "ÜBER").size(), 1u);
}

TEST(TextSearchTest, WhiteSpaceMatchesAnySpacingAndLineEnds) {
  auto document = annotest::open(annotest::textPdf({{"the quick", "brown fox"}}));
  EXPECT_EQ(strings(findString(*document, "quick brown")), std::vector<std::string>{"quick\nbrown"});
  EXPECT_EQ(findString(*document, "  quick   brown  ").size(), 1u);
  EXPECT_TRUE(findString(*document, "").empty());
  EXPECT_TRUE(findString(*document, "   ").empty());
}

TEST(TextSearchTest, MatchesDoNotOverlap) {
  auto document = annotest::open(annotest::textPdf({{"aaaaa"}}));
  EXPECT_EQ(findString(*document, "aa").size(), 2u);
  EXPECT_EQ(findString(document->page(0), "aaa").size(), 1u);
}

TEST(TextSearchTest, ALockedDocumentFindsNothing) {
  auto plain = annotest::open(annotest::textPdf({{"secret words"}}));
  auto locked = annotest::open(plain->write(pdf::WriteOptions{"user", "owner"}));
  ASSERT_TRUE(locked->isLocked());
  EXPECT_TRUE(findString(*locked, "secret").empty());
  ASSERT_TRUE(locked->unlock("user"));
  EXPECT_EQ(findString(*locked, "secret").size(), 1u);
}

// Every match of a long document, more on one page than MuPDF's own page search returns.
TEST(TextSearchTest, FindsEveryMatchOfAFiveHundredPageDocument) {
  std::vector<std::vector<std::string>> pages;
  for (int p = 0; p < 500; ++p) {
    std::vector<std::string> lines;
    for (int l = 0; l < 40; ++l)
      lines.push_back("page " + std::to_string(p) + " line " + std::to_string(l) + " of plain text");
    lines[17] += " Needle";
    pages.push_back(lines);
  }
  pages[250].assign(50, std::string());
  for (auto& line : pages[250]) {
    for (int k = 0; k < 12; ++k) line += "needle ";
  }
  const auto bytes = annotest::textPdf(pages);
  auto document = annotest::open(bytes);
  const auto matches = findString(*document, "NEEDLE");
  ASSERT_EQ(matches.size(), 499u + 600u);
  int previousPage = 0;
  for (const auto& match : matches) {
    const int page = match.pages().front()->index();
    EXPECT_GE(page, previousPage);
    previousPage = page;
  }
  EXPECT_EQ(matches.front().pages().front()->index(), 0);
  EXPECT_EQ(matches.back().pages().front()->index(), 499);

  // poppler's text finds as many.
  if (!testsupport::haveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("long.pdf"), bytes);
  const auto text = testsupport::run({"pdftotext", dir.file("long.pdf"), "-"});
  std::size_t count = 0;
  std::string lower = text.out;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto at = lower.find("needle"); at != std::string::npos; at = lower.find("needle", at + 6)) ++count;
  EXPECT_EQ(count, matches.size());
}

}  // namespace

namespace {

// Enough pages that the first search reads them on several threads; every page names itself.
std::vector<std::vector<std::string>> numberedPages(int count) {
  std::vector<std::vector<std::string>> pages;
  for (int i = 0; i < count; ++i) pages.push_back({"page " + std::to_string(i) + " marker", "rotated"});
  return pages;
}

TEST(TextSearchTest, TheFirstSearchOfALongDocumentKeepsPageOrderOnEveryThread) {
  const auto bytes = annotest::textPdf(numberedPages(200));
  auto parallel = annotest::open(bytes);
  const auto matches = findString(*parallel, "marker");
  ASSERT_EQ(matches.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(matches[size_t(i)].pages()[0]->index(), i);
    // The text read on a worker equals the text the live page reads itself, box for box.
    const auto mine = parallel->page(i)->text();
    const auto own = pdf::PageText::extract(*parallel->page(i));
    ASSERT_EQ(mine->characters().size(), own->characters().size()) << i;
    for (size_t c = 0; c < own->characters().size(); ++c) {
      EXPECT_EQ(mine->characters()[c].code, own->characters()[c].code);
      EXPECT_NEAR(mine->characters()[c].box.minX(), own->characters()[c].box.minX(), 1e-3);
      EXPECT_NEAR(mine->characters()[c].box.maxY(), own->characters()[c].box.maxY(), 1e-3);
    }
  }
  // An edited document is read from its live pages: a page moved to the front is found first.
  auto edited = annotest::open(bytes);
  edited->movePage(150, 0);
  const auto moved = findString(*edited, "page 150 marker");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].pages()[0]->index(), 0);
}

}  // namespace

namespace {

// Where and what each match is, in the order found.
std::vector<std::tuple<int, int, int, std::string>> placed(const std::vector<pdf::TextSelection>& matches) {
  std::vector<std::tuple<int, int, int, std::string>> out;
  for (const auto& match : matches) {
    const auto& run = match.runs().at(0);
    out.emplace_back(run.page->index(), run.begin, run.end, match.string());
  }
  return out;
}

// Text on every page, several matches on some, so that pages read or searched out of turn would show.
core::Bytes ledger() {
  std::vector<std::vector<std::string>> pages;
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> lines{"sheet " + std::to_string(i) + " of the ledger"};
    for (int k = 0; k < i % 4; ++k) lines.push_back("ledger entry " + std::to_string(k));
    pages.push_back(lines);
  }
  return annotest::textPdf(pages);
}

TEST(TextSearchTest, ReadingOnAllCoresFindsWhatOneWorkerFinds) {
  const auto bytes = ledger();
  auto alone = annotest::open(bytes);
  alone->readPageTexts(1);
  for (const std::size_t workers : {2u, 4u, 8u, 0u}) {
    auto together = annotest::open(bytes);
    together->readPageTexts(workers);
    for (const char* query : {"ledger", "sheet 29", "ENTRY 2", "of the"}) {
      const auto expected = placed(findString(*alone, query));
      ASSERT_FALSE(expected.empty()) << query;
      EXPECT_EQ(placed(findString(*together, query)), expected) << workers << " workers, " << query;
    }
  }
}

}  // namespace

namespace {

// A first search finds each page's matches where the page is read; the result is the same as searching
// pages read before.
TEST(TextSearchTest, TheFirstSearchFindsWhatASearchOfReadPagesFinds) {
  const auto bytes = ledger();
  auto read = annotest::open(bytes);
  read->readPageTexts(1);
  for (const char* query : {"ledger", "sheet 29", "ENTRY 2", "of the"}) {
    auto first = annotest::open(bytes);
    const auto expected = placed(findString(*read, query));
    EXPECT_EQ(placed(findString(*first, query)), expected) << query;
    // Some pages read already, the rest on the workers.
    auto partly = annotest::open(bytes);
    for (int i = 0; i < 300; i += 7) partly->page(i)->text();
    EXPECT_EQ(placed(findString(*partly, query)), expected) << query;
  }
}

// Every page is visited once, with the text it keeps, whether it was read before, on a worker, or (edited
// documents) on the calling thread.
TEST(TextSearchTest, ReadingVisitsEveryPageOnceWithTheTextItKeeps) {
  const auto bytes = ledger();
  auto opened = annotest::open(bytes);
  auto edited = annotest::open(bytes);
  edited->movePage(299, 0);
  for (auto* document : {opened.get(), edited.get()}) {
    for (int i = 0; i < 300; i += 11) document->page(i)->text();
    std::mutex lock;
    std::vector<std::vector<const pdf::PageText*>> visits(300);
    document->readPageTexts(0, [&](int index, const pdf::PageText& text) {
      const std::lock_guard hold(lock);
      visits.at(std::size_t(index)).push_back(&text);
    });
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(visits[std::size_t(i)].size(), 1u) << i;
      EXPECT_EQ(visits[std::size_t(i)][0], document->page(i)->text().get()) << i;
    }
  }
}

}  // namespace
