// The thumbnail column's width: dragged with the mouse on the splitter handle, kept in the settings, shared by
// every window and by the next run of the program.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSplitterHandle>

#include <cstdlib>
#include <optional>

#include "AppFixtures.h"
#include "app/ThumbnailSplit.h"
#include "platform/core/Settings.h"
#include "support/QtTestChecks.h"

namespace {

using app::ThumbnailSplit;

// The setting that carries the column's width between splits, windows and runs; the tests write,
// remove and read it to tell a width that was kept from one that was only applied.
const QString& widthKey() { return ThumbnailSplit::widthSettingKey; }

std::optional<double> kept() {
  if (!core::Settings::shared().contains(widthKey())) return std::nullopt;
  return core::Settings::shared().value(widthKey()).toDouble();
}

// A split of two plain panes in a window of its own, shown at `width`.
struct Split {
  ThumbnailSplit split{new QWidget, new QWidget};
  // The size is set before the split is shown, so its first layout already has the width the test
  // asks for, and that decides whether the initial column width can be applied.
  explicit Split(int width, bool show = true) {
    split.resize(width, 500);
    split.setShowsSidebar(true);
    if (!show) return;
    split.show();
    (void)QTest::qWaitForWindowExposed(&split);
  }
  int sidebarWidth() const { return split.sidebar()->width(); }
  int detailWidth() const { return split.detail()->width(); }
};

// Drags the handle with the mouse so that the column would end at `x`, in steps as a hand does.
void dragHandle(ThumbnailSplit& split, int x) {
  // In a splitter, handle 1 is the one between the first and second pane.
  QSplitterHandle* handle = split.handle(1);
  const QPoint grab = handle->rect().center();
  const int from = handle->mapTo(&split, grab).x();
  // Maps through global coordinates anew for every step, because the handle moves along with the
  // drag and its own coordinates shift with it.
  const auto at = [&](int splitX) { return handle->mapFromGlobal(split.mapToGlobal(QPoint(splitX, grab.y()))); };
  QTest::mousePress(handle, Qt::LeftButton, {}, grab);
  // The mouse holds the handle at its centre, so the target is moved by that offset to bring the
  // handle's left edge, where the column ends, to x. With a handle 5 wide, a column of 220 and x =
  // 300, the mouse goes from 222 to 302 by way of 242, 262 and 282.
  const int target = x + grab.x();
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(handle, at(from + (target - from) * step / 4));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, at(target));
  QCoreApplication::processEvents();
}

// A stored width far outside the limits is dropped for the default, not moved to the nearest
// limit: 150 gives 220, not 180. Half a pixel outside is still accepted and lands on the limit, so
// 179.5 gives 180 and 1200.5 gives 1200. Text that is no number counts as nothing kept.
TEST(ThumbnailSplit, TheFirstWidthIsTheKeptOneWhenTheColumnCanTakeIt) {
  struct Case {
    const char* name;
    std::optional<QVariant> stored;
    int expected;
  };
  const std::vector<Case> cases = {
      {"nothing kept", std::nullopt, 220},
      {"too narrow", 150.0, 220},
      {"too wide", 1300.0, 220},
      {"not a number", QStringLiteral("breit"), 220},
      {"the narrowest kept width", 179.5, 180},
      {"the widest kept width", 1200.5, 1200},
      {"a width in between", 333.0, 333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::FreshSettings settings;
    if (c.stored) core::Settings::shared().setValue(widthKey(), *c.stored);
    // Wide enough for the widest column, 1200, to stand beside the detail pane, so only the stored
    // value decides the result.
    Split split(1800);
    EXPECT_TRUE(split.split.didApplyInitialWidth());
    EXPECT_EQ(split.sidebarWidth(), c.expected);
    // A width the split sets itself is never kept.
    EXPECT_EQ(core::Settings::shared().value(widthKey()), c.stored.value_or(QVariant()));
  }
}

// At 560 the kept 300 does not fit, so applying it is put off, not given up: the first resize that
// makes room, here to 900, applies it. The setting still holds 300 afterwards.
TEST(ThumbnailSplit, ANarrowSplitKeepsItsSizesUntilItWidens) {
  apptest::FreshSettings settings;
  core::Settings::shared().setValue(widthKey(), 300.0);
  Split split(560);
  EXPECT_FALSE(split.split.didApplyInitialWidth());
  EXPECT_NE(split.sidebarWidth(), 300);
  split.split.resize(900, 500);
  QTRY_VERIFY(split.split.didApplyInitialWidth());
  EXPECT_EQ(split.sidebarWidth(), 300);
  EXPECT_EQ(kept(), 300.0);
}

// At 1400 the detail pane reaches its least width before the column gets to 1200, so the detail
// pane is measured there; at 2000 there is room for both and the column's own limit stops the
// drag.
TEST(ThumbnailSplit, DraggingStopsAtTheLimitsNeverCollapsesAndKeepsTheWidth) {
  struct Case {
    const char* name;
    int splitWidth;
    int dragTo;
    int expectedSidebar;  // 0: the detail pane's least width decides
  };
  const std::vector<Case> cases = {
      {"to the left edge", 1400, 20, 180},
      {"to 250", 1400, 250, 250},
      {"far right in a narrower split", 1400, 1390, 0},
      {"far right in a wide split", 2000, 1990, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::FreshSettings settings;
    Split split(c.splitWidth);
    // Fresh settings hold no width, so each drag starts from the default.
    ASSERT_EQ(split.sidebarWidth(), 220);
    dragHandle(split.split, c.dragTo);
    if (c.expectedSidebar)
      EXPECT_EQ(split.sidebarWidth(), c.expectedSidebar);
    else
      EXPECT_EQ(split.detailWidth(), ThumbnailSplit::minimumDetailWidth);
    EXPECT_TRUE(split.split.sidebar()->isVisible());
    EXPECT_TRUE(split.split.detail()->isVisible());
    // What is kept is the width reached, not where the mouse went: dragging to 20 keeps 180.
    EXPECT_EQ(kept(), double(split.sidebarWidth())) << "a drag keeps the width";
  }
}

TEST(ThumbnailSplit, HidingAndShowingBringsBackTheDraggedWidthWithoutKeepingIt) {
  apptest::FreshSettings settings;
  Split split(1400);
  dragHandle(split.split, 300);
  ASSERT_EQ(split.sidebarWidth(), 300);
  // Differs from the dragged 300 on purpose, so the checks below can tell a width remembered by
  // this split from one read back from the settings.
  core::Settings::shared().setValue(widthKey(), 500.0);  // another window's drag since
  split.split.setShowsSidebar(false);
  EXPECT_TRUE(split.split.sidebar()->isHidden());
  EXPECT_EQ(split.split.leadingColumnWidth(), 0);
  EXPECT_EQ(split.split.widthBeforeHide(), 300);
  // The column is already 0 wide here; measuring it again would replace the remembered 300 with 0.
  split.split.setShowsSidebar(false);  // twice changes nothing
  EXPECT_EQ(split.split.widthBeforeHide(), 300);
  split.split.setShowsSidebar(true);
  EXPECT_EQ(split.sidebarWidth(), 300);
  EXPECT_EQ(kept(), 500.0) << "showing sets the width, the user did not";

  // A column meant to be shown is shown again at the next resize.
  split.split.sidebar()->hide();
  // The direct hide() on the pane goes round setShowsSidebar, so the split still counts the column
  // as wanted and restores it at its old width.
  split.split.resize(1300, 500);
  QTRY_VERIFY(split.split.sidebar()->isVisible());
  EXPECT_EQ(split.sidebarWidth(), 300);
}

TEST(ThumbnailSplit, AWindowResizeKeepsTheWidthOnlyWhileTheColumnShows) {
  apptest::FreshSettings settings;
  Split split(1400);
  dragHandle(split.split, 410);
  ASSERT_EQ(kept(), 410.0);
  // With the setting gone, the 410 expected next can only have been written by the resize.
  core::Settings::shared().remove(widthKey());
  split.split.resize(1500, 500);
  QTRY_COMPARE(kept(), std::optional<double>(410.0));
  // Shrunk until the detail pane holds at its least, the column gives way and that width is kept.
  split.split.resize(700, 500);
  // Both sides are read again at each try, because the column's width and the setting may still be
  // changing while the layout settles.
  QTRY_COMPARE(kept(), std::optional<double>(double(split.sidebarWidth())));
  EXPECT_EQ(split.detailWidth(), ThumbnailSplit::minimumDetailWidth);

  core::Settings::shared().remove(widthKey());
  split.split.setShowsSidebar(false);
  split.split.resize(1600, 500);
  // Absence cannot be polled for, so a fixed wait gives a late write the time to appear.
  QTest::qWait(20);
  EXPECT_EQ(kept(), std::nullopt);
}

// The first window opens at 220, which shows that nothing was kept before; the second can then
// have its 345 only from the drag in the first.
TEST(ThumbnailSplit, ANewWindowOpensAtTheLastDraggedWidth) {
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* first =
      apptest::openWindow(application, apptest::writeFile(dir, "Łódź.pdf", apptest::pagesPdf(2)));
  ASSERT_NE(first, nullptr);
  first->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
  ThumbnailSplit* split = first->thumbnailSplit();
  QTRY_VERIFY(split->didApplyInitialWidth());
  EXPECT_EQ(split->sidebar()->width(), 220);
  dragHandle(*split, 345);
  ASSERT_EQ(split->sidebar()->width(), 345);
  EXPECT_EQ(kept(), 345.0);

  app::DocumentWindow* second =
      apptest::openWindow(application, apptest::writeFile(dir, "Αθήνα.pdf", apptest::pagesPdf(1)));
  ASSERT_NE(second, nullptr);
  second->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
  QTRY_VERIFY(second->thumbnailSplit()->didApplyInitialWidth());
  EXPECT_EQ(second->thumbnailSplit()->sidebar()->width(), 345);
}

// Run by the next test as a program of its own: prints the width a new window's column opens at.
TEST(ThumbnailSplit, ChildProcessReportsTheOpeningWidth) {
  // Set only by the parent test. In an ordinary run of the suite it is empty and the test is
  // skipped.
  const QByteArray settingsFile = qgetenv("RAVAVIDIR_THUMBNAIL_WIDTH_SETTINGS");
  if (settingsFile.isEmpty()) GTEST_SKIP() << "run by RestartedProgramOpensAtTheLastDraggedWidth";
  core::Settings::setStorageForTesting(QString::fromUtf8(settingsFile));
  Split split(1200);
  // The parent test searches the output for this exact wording.
  std::printf("opening width=%d\n", split.sidebarWidth());
}

// The order matters: the drag writes to the named file, the split goes away, the settings are
// switched elsewhere so the file is written out, and only then does the child start and read it.
TEST(ThumbnailSplit, RestartedProgramOpensAtTheLastDraggedWidth) {
  testsupport::TempDir dir;
  const QString settingsFile = QString::fromStdString(dir.file("Ustawienia.ini"));
  core::Settings::setStorageForTesting(settingsFile);
  {
    Split split(1300);
    dragHandle(split.split, 377);
    ASSERT_EQ(kept(), 377.0);
  }
  apptest::FreshSettings elsewhere;  // lets go of the file, writing it out

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("RAVAVIDIR_THUMBNAIL_WIDTH_SETTINGS", settingsFile);
  // Spares the child the need for a display, whatever platform the parent runs on.
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(environment);
  // Starts this same test program again, limited to the one test that reports the width.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=ThumbnailSplit.ChildProcessReportsTheOpeningWidth"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code alone proves little, as a skipped test also ends with 0; the printed width shows
  // that the child read the file.
  EXPECT_TRUE(output.contains("opening width=377")) << output.toStdString();
}

}  // namespace
