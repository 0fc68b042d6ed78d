/*
 * Checks that startWatchdog gives the process one watcher thread however it is called, and what
 * the default hook takes for a modal wait. Threads are counted by name. The start tests need a
 * process without a watcher and skip themselves when one is already there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include "WatchdogProcess.h"
#include "support/TestSupport.h"
#include "support/TestSupport.h"
#include "watchdog/MainThreadWatchdog.h"
#include "watchdog/Watcher.h"

namespace watchdog {
namespace {

using namespace std::chrono_literals;

TEST(StartWatchdog, StartsOneWatcherThreadHoweverOftenCalled) {
  testsupport::TempDir stateHome;
  testsupport::ScopedEnvironment env("XDG_STATE_HOME", stateHome.path());
  if (watchdogtest::countThreadsNamed(::getpid(), "hangwatchdog") > 0) GTEST_SKIP() << "started by an earlier test";
  std::thread other([] { MainThreadWatchdog::startWatchdog(); });
  other.join();
  MainThreadWatchdog::startWatchdog();
  MainThreadWatchdog::startWatchdog();
  std::thread another([] { MainThreadWatchdog::startWatchdog(); });
  another.join();
  // Gives starts made on other threads their turn of the main loop; as that loop keeps turning, no
  // report may appear.
  watchdogtest::runEventLoop(1500ms);
  EXPECT_EQ(watchdogtest::countThreadsNamed(::getpid(), "hangwatchdog"), 1);
  EXPECT_TRUE(watchdogtest::reportFiles(stateHome.path() + "/RAVAvidir").empty());
}

TEST(StartWatchdog, FromAnotherThreadOnlyOnceTheMainLoopRuns) {
  if (watchdogtest::countThreadsNamed(::getpid(), "hangwatchdog") > 0) GTEST_SKIP() << "started by an earlier test";
  std::thread other([] { MainThreadWatchdog::startWatchdog(); });
  other.join();
  // The main loop has not turned since the call, so the start is still pending.
  EXPECT_EQ(watchdogtest::countThreadsNamed(::getpid(), "hangwatchdog"), 0);
  watchdogtest::runEventLoop(200ms);
  EXPECT_EQ(watchdogtest::countThreadsNamed(::getpid(), "hangwatchdog"), 1);
}

TEST(ModalWait, NestedLoopsAndModalWidgetsCount) {
  const auto isModal = Watcher::defaultHooks().mainLoopIsModal;
  EXPECT_FALSE(isModal());

  // The application's own loop does not count; a loop run inside it does.
  bool inMainLoop = true;
  // Both flags begin with the value the checks reject, so a callback that never ran fails the
  // test.
  bool inNestedLoop = false;
  QEventLoop mainLoop;
  QTimer::singleShot(0, [&] {
    inMainLoop = isModal();
    QEventLoop nested;
    // Queued before the nested loop starts, so it fires inside that loop.
    QTimer::singleShot(0, [&] {
      inNestedLoop = isModal();
      nested.quit();
    });
    nested.exec();
    mainLoop.quit();
  });
  mainLoop.exec();
  EXPECT_FALSE(inMainLoop);
  EXPECT_TRUE(inNestedLoop);

  QDialog dialog;
  dialog.setModal(true);
  // Unlike exec(), show() runs no nested loop, so the modal widget alone must turn the answer to
  // true.
  dialog.show();
  EXPECT_TRUE(isModal());
  dialog.hide();
  EXPECT_FALSE(isModal());
}

}  // namespace
}  // namespace watchdog
