// Every real-world file of the corpus that opens shows all its pages, and its text can be selected.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestDocuments.h"
#include "ViewFixtures.h"
#include "support/TestSupport.h"

namespace {

// Opens each corpus file in a fresh view and checks that the pages in sight are drawn once each
// and that selecting everything does not throw.
TEST(PageViewCorpus, EveryFileShowsItsPages) {
  RAV_REQUIRE_CORPUS();
  int shown = 0;
  for (const auto& entry : std::filesystem::directory_iterator(*testsupport::corpusDir() + "/files")) {
    const std::string name = entry.path().filename().string();
    std::shared_ptr<pdf::Document> document;
    try {
      document = pdf::Document::open(testsupport::readBytes(entry.path().string()));
    } catch (const pdf::NotAPdfError&) {
      // Files that are no PDF are passed over; another kind of exception fails the test.
      continue;
    }
    if (document->isLocked() || document->pageCount() == 0) continue;
    uitest::CountingView view;
    view.setDisplayMode(ui::DisplayMode::continuous);
    uitest::showAt(view, 600, 2000);
    view.setDocument(document);
    view.setScaleFactor(0.1);
    uitest::grabViewport(view);
    EXPECT_EQ(view.drawPageCalls, int(view.visiblePages().size())) << name;
    EXPECT_FALSE(view.visiblePages().empty()) << name;
    view.selectAll();
    ++shown;
  }
  // Skipped files do not count, so a corpus that hardly opens cannot pass unnoticed.
  EXPECT_GT(shown, 40);
}

}  // namespace
