// The find bar on a window: searching, counting, stepping round, and matches whose pages moved or went.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AppFixtures.h"
#include "app/FindBar.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/ui/PageView.h"

namespace {

using apptest::Application;

// Six pages, two "Hello"s on each in mixed case.
std::string helloPdf() {
  std::vector<std::vector<std::string>> pages;
  for (int i = 0; i < 6; ++i) pages.push_back({"Hello page " + std::to_string(i + 1), "and HeLLO again"});
  return apptest::linesPdf(pages);
}

struct FindWindow {
  testsupport::TempDir dir;
  Application application;
  app::DocumentWindow* window = nullptr;
  app::FindBar* bar = nullptr;
  explicit FindWindow(const std::string& pdf, const char* name = "Witaj świecie.pdf") {
    window = apptest::openWindow(application, apptest::writeFile(dir, name, pdf));
    if (!window) return;
    window->setShowFind(true);
    bar = window->findBar();
  }
  void find(const QString& query) {
    bar->field()->setText(query);
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the canvas takes the matches on the next turn
  }
  QString counter() const { return bar->counter()->text(); }
  int page() const { return window->document()->currentPageIndex(); }
};

TEST(FindBar, FindsEveryCaseStepsRoundAndRestarts) {
  FindWindow w(helloPdf());
  ASSERT_TRUE(w.bar);
  EXPECT_EQ(w.counter(), "");
  EXPECT_FALSE(w.bar->upButton()->isEnabled());
  w.find("hello");
  EXPECT_EQ(w.counter(), "1 of 12");
  EXPECT_EQ(w.page(), 0);
  EXPECT_EQ(w.window->canvas()->highlightedSelections().size(), 12u);
  EXPECT_TRUE(w.bar->upButton()->isEnabled() && w.bar->downButton()->isEnabled());
  // Up from the first goes round to the last, down from the last to the first.
  w.bar->upButton()->click();
  EXPECT_EQ(w.counter(), "12 of 12");
  EXPECT_EQ(w.page(), 5);
  w.bar->downButton()->click();
  EXPECT_EQ(w.counter(), "1 of 12");
  EXPECT_EQ(w.page(), 0);
  for (int i = 0; i < 4; ++i) w.bar->downButton()->click();
  EXPECT_EQ(w.counter(), "5 of 12");
  EXPECT_EQ(w.page(), 2);
  // Editing keeps the numbers; only a search changes them, and it starts again at the first match.
  QTest::keyClicks(w.bar->field(), " ");
  EXPECT_EQ(w.counter(), "5 of 12");
  w.bar->findButton()->click();
  EXPECT_EQ(w.counter(), "1 of 12");
  EXPECT_EQ(w.page(), 0);
  // Typing alone does not search.
  w.bar->field()->setText("again");
  EXPECT_EQ(w.counter(), "1 of 12");
  w.find("HELLO AGAIN");
  EXPECT_EQ(w.counter(), "1 of 6");
}

TEST(FindBar, BlanksEmptyAndNothingFound) {
  FindWindow w(helloPdf());
  ASSERT_TRUE(w.bar);
  struct Case {
    const char* query;
    const char* counter;
  };
  const Case cases[] = {
      {"   ", "No matches"},
      {"Żółw", "No matches"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    w.find("hello");
    ASSERT_EQ(w.counter(), "1 of 12");
    w.find(QString::fromUtf8(c.query));
    EXPECT_EQ(w.counter(), c.counter);
    EXPECT_FALSE(w.bar->upButton()->isEnabled());
    EXPECT_FALSE(w.bar->downButton()->isEnabled());
    EXPECT_TRUE(w.window->canvas()->highlightedSelections().empty());
  }
}

TEST(FindBar, ALockedFileFindsNothing) {
  const std::string locked = apptest::encrypted(helloPdf(), "tajne", "owner");
  if (locked.empty()) GTEST_SKIP() << "qpdf missing";
  FindWindow w(locked, "Zamknięte.pdf");
  ASSERT_TRUE(w.bar);
  w.bar->setQuery("hello");
  w.bar->search();
  EXPECT_EQ(w.counter(), "No matches");
}

TEST(FindBar, MatchesFollowTheirPagesAfterDeletingAndMoving) {
  FindWindow w(helloPdf());
  ASSERT_TRUE(w.bar);
  w.find("hello");
  ASSERT_EQ(w.counter(), "1 of 12");
  // Match 3 is on the second page: it goes; the last page moves to the front.
  pdf::Document& pdf = *w.window->document()->pdf();
  pdf.removePage(1);
  pdf.movePage(4, 0);  // pages now: 6, 1, 3, 4, 5
  w.bar->downButton()->click();
  EXPECT_EQ(w.counter(), "2 of 12");
  EXPECT_EQ(w.page(), 1);
  w.bar->downButton()->click();
  EXPECT_EQ(w.counter(), "3 of 12");
  EXPECT_EQ(w.page(), 1) << "a match on a page that is gone shows nothing";
  w.bar->downButton()->click();
  w.bar->downButton()->click();
  EXPECT_EQ(w.counter(), "5 of 12");
  EXPECT_EQ(w.page(), 2);
  w.bar->upButton()->click();
  w.bar->upButton()->click();
  w.bar->upButton()->click();
  w.bar->upButton()->click();
  w.bar->upButton()->click();
  EXPECT_EQ(w.counter(), "12 of 12");
  EXPECT_EQ(w.page(), 0);
}

}  // namespace
