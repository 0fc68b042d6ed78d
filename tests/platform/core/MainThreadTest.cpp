/*
 * Checks work handed to the main thread's event loop, from a worker and from the main thread
 * itself, and a debounce that keeps only the newest item. Nothing posted runs until the loop
 * turns, so the tests first look at the state before any events are processed and then pump the
 * loop with the spin helpers. They need a QCoreApplication that exists before they start.
 */
#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

// Runs the event loop until `done` holds or a generous limit passes.
template <typename Done>
bool spinUntil(Done done, int limitMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The condition never holds, so this pumps events for the whole time and gives an unwanted
// callback the chance to show itself.
void spinFor(int ms) {
  spinUntil([] { return false; }, ms);
}

TEST(PostToMain, RunsOnTheMainThreadOnALaterTurn) {
  QObject owner;
  std::atomic<bool> ran{false};
  QThread* ranOn = nullptr;
  bool workerSawMain = true;
  std::thread worker([&] {
    workerSawMain = core::isMainThread();
    core::postToMain(&owner, [&] {
      ranOn = QThread::currentThread();
      ran = true;
    });
  });
  // The join makes the worker's plain write to workerSawMain visible here, and means the item was
  // already posted when ran is found still false.
  worker.join();
  EXPECT_FALSE(workerSawMain);
  EXPECT_TRUE(core::isMainThread());
  EXPECT_FALSE(ran);
  ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());

  bool ranInline = false;
  core::postToMain(&owner, [&] { ranInline = true; });
  EXPECT_FALSE(ranInline);  // even from the main thread it waits for the loop
  EXPECT_TRUE(spinUntil([&] { return ranInline; }));
}

TEST(PostToMain, DroppedWhenTheOwnerIsGone) {
  auto owner = std::make_unique<QObject>();
  std::atomic<int> runs{0};
  // Both items, one from a worker and one from the main thread, are posted while the owner lives;
  // it is destroyed before the loop turns.
  std::thread worker([&] { core::postToMain(owner.get(), [&] { ++runs; }); });
  worker.join();
  core::postToMain(owner.get(), [&] { ++runs; });
  owner.reset();

  // A later item on a live owner shows the queue has been served.
  QObject witness;
  bool served = false;
  core::postToMain(&witness, [&] { served = true; });
  ASSERT_TRUE(spinUntil([&] { return served; }));
  EXPECT_EQ(runs, 0);
}

TEST(Debounce, RunsOnlyTheLastScheduledItem) {
  core::Debounce debounce(5);
  std::string ran;
  debounce.schedule([&] { ran += "a"; });
  debounce.schedule([&] { ran += "b"; });
  debounce.schedule([&] { ran += "c"; });
  EXPECT_TRUE(debounce.isPending());
  ASSERT_TRUE(spinUntil([&] { return !debounce.isPending(); }));
  spinFor(30);
  EXPECT_EQ(ran, "c");
}

TEST(Debounce, CancelDropsThePendingItem) {
  core::Debounce debounce(5);
  bool ran = false;
  debounce.schedule([&] { ran = true; });
  debounce.cancel();
  EXPECT_FALSE(debounce.isPending());
  spinFor(30);
  EXPECT_FALSE(ran);
}

TEST(Debounce, WorkMayScheduleTheNextItem) {
  core::Debounce debounce(1);
  int runs = 0;
  // A std::function rather than auto, because the lambda names itself. The third run fails runs <
  // 3 and schedules nothing, so nothing is pending at the end.
  std::function<void()> again = [&] {
    if (++runs < 3) debounce.schedule(again);
  };
  debounce.schedule(again);
  ASSERT_TRUE(spinUntil([&] { return runs == 3; }));
  EXPECT_FALSE(debounce.isPending());
}

TEST(Debounce, NothingRunsAfterTheDebounceIsGone) {
  bool ran = false;
  {
    core::Debounce debounce(1);
    // No events are processed inside this scope, so the item is still waiting when the destructor
    // runs.
    debounce.schedule([&] { ran = true; });
  }
  spinFor(30);
  EXPECT_FALSE(ran);
}

}  // namespace
