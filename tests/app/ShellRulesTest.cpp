// The window's rules without windows: page numbers typed, which window a command is for, the moved-file
// notice's states and the find counter.

#include <gtest/gtest.h>

#include <QWindow>

#include <memory>

#include "app/CommandRouting.h"
#include "app/FindBar.h"
#include "app/GoToPageSheet.h"
#include "app/MovedFileNotices.h"
#include "document/MovedFileNotice.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/core/Bytes.h"
#include "platform/pdf/TextSearch.h"
#include "AppFixtures.h"

namespace {

// The user types pages from 1 and the parser returns indexes from 0, here for a document of 20
// pages: "20" gives 19 and "21" gives nothing. Blanks around the number, a plus sign and leading
// zeros are accepted; blanks inside it and digits of other scripts are not.
TEST(ParsePageNumber, TakesOnlyAPlainNumberOfAPage) {
  struct Case {
    const char* text;
    std::optional<int> index;
  };
  const Case cases[] = {
      {" 12 ", 11},
      {"+3", 2},
      {"\t\n1\u00a0", 0},  // blanks of any kind, a line end, a no-break space
      {"20", 19},
      {"007", 6},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"21", std::nullopt},
      {"3.5", std::nullopt},
      {"1e2", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-3", std::nullopt},
      {"1 2", std::nullopt},
      {"٣", std::nullopt},   // Arabic-Indic three
      {"３", std::nullopt},  // full-width three
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"12345678901234567890", std::nullopt},  // more than 64 bits hold
      {"-9223372036854775808", std::nullopt},
      {"4294967297", std::nullopt},  // 2^32 + 1 must not wrap around to page 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The texts hold characters beyond ASCII, so they are decoded as UTF-8 before parsing.
    EXPECT_EQ(app::parsePageNumber(QString::fromUtf8(c.text), 20), c.index);
  }
  // With no pages even 1 is out of range.
  EXPECT_EQ(app::parsePageNumber("1", 0), std::nullopt);
}

// The command's object decides first: the window's own document is accepted even when the window
// is not key, and any other object is refused even when it is. Only a command without an object
// falls back on the key window.
TEST(CommandRouting, ADocumentPicksItsWindowNoObjectTheKeyWindow) {
  apptest::FreshSettings settings;
  document::PDFFileDocument mine;
  document::PDFFileDocument other;
  QObject stranger;
  struct Case {
    const char* name;
    QVariant object;
    bool key;
    bool forMe;
  };
  // An empty QVariant and one holding a null QObject pointer are different values, yet both have
  // to count as "no object".
  const Case cases[] = {
      {"no object, key", QVariant(), true, true},
      {"no object, not key", QVariant(), false, false},
      {"null object, key", QVariant::fromValue<QObject*>(nullptr), true, true},
      {"my document, not key", QVariant::fromValue<QObject*>(&mine), false, true},
      {"other document, key", QVariant::fromValue<QObject*>(&other), true, false},
      {"another object, key", QVariant::fromValue<QObject*>(&stranger), true, false},
      {"a string, key", QVariant(QStringLiteral("draw")), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::isNotificationForDocument(c.object, &mine, c.key), c.forMe);
  }
}

// Walks the notice through its states. A notice for a window not yet known as the host waits as
// pending, and is shown once setHostWindow reports that same window. A clear for that window
// removes it in either state.
TEST(MovedFileNotices, EveryTransition) {
  QObject windowA;
  QObject windowB;
  const QVariantMap notice = document::inaccessibleFileMoveInfo(false, "moved away", "Nowy.pdf");
  // Carries no file name, so a name kept from an earlier notice must survive it.
  const QVariantMap noticeNoName = document::inaccessibleFileMoveInfo(false, "moved again");
  // True marks the file as reachable again, which takes the notice back.
  const QVariantMap clear = document::inaccessibleFileMoveInfo(true);
  enum Step { noticeA, noticeNoNameA, noticeB, clearA, hostA, hostB, hostNone, dismiss };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::optional<QString> shown;
    // The file name kept apart from the notice's text; it outlives a dismissal.
    std::optional<QString> preserved;
    bool pending;
  };
  const Case cases[] = {
      {"known window shows at once", {hostA, noticeA}, "moved away", "Nowy.pdf", false},
      {"unknown window holds it", {noticeA}, std::nullopt, std::nullopt, true},
      {"pending shown when the window reports", {noticeA, hostA}, "moved away", "Nowy.pdf", false},
      {"clear in between drops it", {noticeA, clearA, hostA}, std::nullopt, std::nullopt, false},
      {"another window's report keeps it pending", {noticeA, hostB}, std::nullopt, std::nullopt, true},
      {"another window's notice ignored", {hostA, noticeB}, std::nullopt, std::nullopt, false},
      {"another window's notice ignored while pending", {noticeA, noticeB, hostA}, "moved away", "Nowy.pdf", false},
      {"clear removes it and reads the name", {hostA, noticeA, clearA}, std::nullopt, "Current.pdf", false},
      {"dismiss keeps the name", {hostA, noticeA, dismiss}, std::nullopt, "Nowy.pdf", false},
      {"dismiss then clear refreshes the name only", {hostA, noticeA, dismiss, clearA}, std::nullopt, "Current.pdf",
       false},
      {"a later notice replaces the text, keeps the name", {hostA, noticeA, noticeNoNameA}, "moved again", "Nowy.pdf",
       false},
      {"a lost window ignores notices until known again", {hostA, hostNone, noticeA}, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::MovedFileNotices notices;
    // Differs from the name in the notice, so the result shows where the name came from:
    // "Nowy.pdf" from the notice, "Current.pdf" asked for when a clear arrives.
    notices.currentDisplayName = [] { return std::optional<QString>("Current.pdf"); };
    for (Step step : c.steps) {
      switch (step) {
        case noticeA: notices.onMovedFileNotice(&windowA, notice); break;
        case noticeNoNameA: notices.onMovedFileNotice(&windowA, noticeNoName); break;
        case noticeB: notices.onMovedFileNotice(&windowB, notice); break;
        case clearA: notices.onMovedFileNotice(&windowA, clear); break;
        case hostA: notices.setHostWindow(&windowA); break;
        case hostB: notices.setHostWindow(&windowB); break;
        // Forgets the host, so a notice for window A that follows is held as pending instead of
        // shown.
        case hostNone: notices.setHostWindow(nullptr); break;
        case dismiss: notices.dismiss(); break;
      }
    }
    EXPECT_EQ(notices.shown, c.shown);
    EXPECT_EQ(notices.preservedDisplayName, c.preserved);
    EXPECT_EQ(notices.pendingWindow != nullptr, c.pending);
  }
  // A notice without a window object is nobody's.
  app::MovedFileNotices notices;
  // No host has been set on this fresh object either; a missing window must not be taken for a
  // match with a missing host, nor be held as pending.
  notices.onMovedFileNotice(nullptr, notice);
  EXPECT_EQ(notices.pendingWindow, nullptr);
}

// The counter depends on both the query and the matches: an empty query hides it, no matches gives
// "No matches", and otherwise it shows the position and the total.
TEST(FindCounter, ReadsTheQueryAndTheMatches) {
  apptest::FreshSettings settings;
  auto pdf = pdf::Document::open(core::bytesOf(apptest::pagesPdf(12)));
  ASSERT_TRUE(pdf);
  // The second value is the index of the current match counted from 0, so 2 reads as "3 of 12".
  app::FindMatches twelve{pdf::findString(*pdf, "page"), 2};
  // The expected texts rest on one match per page, so the test stops here if the search finds
  // another number.
  ASSERT_EQ(twelve.matches.size(), 12u);
  struct Case {
    const char* query;
    app::FindMatches found;
    const char* counter;
  };
  const Case cases[] = {
      {"", twelve, ""},  // empty even while earlier matches remain
      {"Page", {}, "No matches"},
      {"Page", twelve, "3 of 12"},
      {"edited since", twelve, "3 of 12"},  // the old numbers until the next search
      {" ", {}, "No matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // The function does not compare the query with the matches, so an edited query still shows the
    // numbers of the last search.
    EXPECT_EQ(app::findCounterText(c.query, c.found), c.counter);
  }
}

}  // namespace
