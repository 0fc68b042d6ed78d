// The stall detector in virtual time: an injected clock, a main thread that is simulated in steps of
// 1/8 s (exact in binary, so ticks fall on whole seconds) and answers posted pings whenever it is not blocked, and a
// reporter that records what it is told.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "support/TestSupport.h"
#include "support/TestSupport.h"
#include "watchdog/Watcher.h"

namespace watchdog {
namespace {

constexpr double kStep = 0.125;

enum class MainThread { running, blocked, modalWait };

struct Report {
  bool followUp = false;
  double waited = 0;
  double at = 0;  // seconds since the simulation began
  std::string file;
};

class VirtualMain {
 public:
  // With `realReporter` the reports go through the application's own reporter (files and log).
  explicit VirtualMain(bool realReporter = false) {
    Watcher::Hooks hooks = Watcher::defaultHooks();
    hooks.now = [this] { return clock_; };
    hooks.postToMain = [this](std::function<void()> work) { posted_.push_back(std::move(work)); };
    hooks.mainLoopIsModal = [this] { return inModalWait_; };
    if (!realReporter) {
      hooks.reportStall = [this](const ThreadHandle&, bool followUp, double waited,
                                 std::optional<std::string>& reportPath) {
        if (!reportPath) reportPath = "file-" + std::to_string(++files_);
        reports_.push_back({followUp, waited, clock_ - origin_, *reportPath});
        clock_ += reportCost_;
      };
    }
    watcher_ = Watcher::create(hooks, Watcher::Timing{});
    watcher_->sendPing(clock_);  // what installing does, without the ticking thread
  }

  // Runs `seconds` of virtual time: the main thread does what `mainAt` says for the time since the
  // simulation began, and the watcher ticks once a second.
  void run(double seconds, const std::function<MainThread(double)>& mainAt) {
    const double end = clock_ + seconds;
    while (clock_ < end - 1e-9) {
      clock_ += kStep;
      switch (mainAt(clock_ - origin_)) {
        case MainThread::running:
          answerPosted();
          break;
        case MainThread::modalWait:
          inModalWait_ = true;
          watcher_->noteRunLoopMode();
          inModalWait_ = false;
          break;
        case MainThread::blocked:
          break;
      }
      if (clock_ >= nextTick_ - 1e-9) {
        watcher_->watchdogTick();
        nextTick_ = std::max(nextTick_ + 1.0, clock_);
      }
    }
  }

  void answerPosted() {
    while (!posted_.empty()) {
      auto work = std::move(posted_.front());
      posted_.pop_front();
      work();
    }
  }

  double clock_ = 1000.0;
  const double origin_ = clock_;
  double nextTick_ = clock_ + 1.0;
  double reportCost_ = 0;
  bool inModalWait_ = false;
  int files_ = 0;
  std::deque<std::function<void()>> posted_;
  std::vector<Report> reports_;
  std::shared_ptr<Watcher> watcher_;
};

// The main thread is blocked (or in a modal wait) from `start` for `length` seconds, and runs otherwise.
std::function<MainThread(double)> holdFor(double start, double length, MainThread how = MainThread::blocked) {
  return [=](double t) { return t >= start && t < start + length ? how : MainThread::running; };
}

TEST(StallDetection, ReportsOnlyStallsLongEnoughAndFollowsUpOnce) {
  struct Case {
    const char* name;
    double block;
    MainThread how;
    int firstReports;
    int followUps;
  };
  const Case cases[] = {
      {"2.9 s block", 2.9, MainThread::blocked, 0, 0}, {"5 s block", 5, MainThread::blocked, 1, 0},
      {"29 s block", 29, MainThread::blocked, 1, 0},   {"40 s block", 40, MainThread::blocked, 1, 1},
      {"100 s block", 100, MainThread::blocked, 1, 1}, {"10 s modal wait", 10, MainThread::modalWait, 0, 0},
  };
  // The block starts at several phases of the watcher's tick.
  for (const Case& c : cases) {
    for (double phase : {0.1875, 0.5625, 0.9375}) {
      SCOPED_TRACE(std::string(c.name) + ", phase " + std::to_string(phase));
      VirtualMain main;
      const double start = 10 + phase;
      main.run(start + c.block + 10, holdFor(start, c.block, c.how));
      int firsts = 0;
      int followUps = 0;
      for (const Report& report : main.reports_) {
        if (report.followUp) {
          ++followUps;
          EXPECT_GE(report.waited, 30.0);
          EXPECT_LE(report.at - start, 32.0);
        } else {
          ++firsts;
          EXPECT_GE(report.at - start, 3.0);
          EXPECT_LE(report.at - start, 4.0);
          EXPECT_GE(report.waited, 3.0);
        }
        EXPECT_EQ(report.file, "file-1");  // one stall, one file
      }
      EXPECT_EQ(firsts, c.firstReports);
      EXPECT_EQ(followUps, c.followUps);
    }
  }
}

TEST(StallDetection, RecoveryResetsSoTheNextStallGetsANewFile) {
  VirtualMain main;
  main.run(40, [](double t) {
    return (t >= 5 && t < 10) || (t >= 20 && t < 26) ? MainThread::blocked : MainThread::running;
  });
  ASSERT_EQ(main.reports_.size(), 2u);
  EXPECT_FALSE(main.reports_[0].followUp);
  EXPECT_FALSE(main.reports_[1].followUp);
  EXPECT_EQ(main.reports_[0].file, "file-1");
  EXPECT_EQ(main.reports_[1].file, "file-2");
  EXPECT_GE(main.reports_[1].at, 23.0);
}

TEST(StallDetection, AReporterThatTakesSecondsStillGetsItsFollowUp) {
  // Writing the first report takes 3 s of the watcher's own time; that is no suspension of the process.
  VirtualMain main;
  main.reportCost_ = 3;
  main.run(60, holdFor(10.1875, 45));
  ASSERT_EQ(main.reports_.size(), 2u);
  EXPECT_FALSE(main.reports_[0].followUp);
  EXPECT_TRUE(main.reports_[1].followUp);
  EXPECT_EQ(main.reports_[1].file, "file-1");
}

TEST(StallDetection, AGapBetweenTicksForgetsThePingWithoutAReport) {
  // The whole process is held: the clock jumps 5 s between two ticks while the ping waits.
  VirtualMain main;
  main.run(10.5, holdFor(10.1875, 100));
  main.clock_ += 5;
  main.nextTick_ = main.clock_;
  main.run(10, [](double) { return MainThread::running; });
  EXPECT_TRUE(main.reports_.empty());
  // The watcher goes on: a real stall afterwards is reported.
  const double now = main.clock_ - main.origin_;
  main.run(10, holdFor(now + 0.1875, 100));
  ASSERT_EQ(main.reports_.size(), 1u);
}

TEST(StallDetection, AClockThatGoesBackReportsNothing) {
  // Cannot happen with a monotonic clock; if it did, the waiting ping would seem to come from the future.
  VirtualMain main;
  main.run(11.5, holdFor(10.1875, 100));
  main.clock_ -= 60;
  main.nextTick_ = main.clock_ + 1;
  main.run(10, [](double) { return MainThread::blocked; });
  main.run(5, [](double) { return MainThread::running; });
  EXPECT_TRUE(main.reports_.empty());
}

TEST(StallDetection, AStaleAnswerLeavesTheNewerPingInFlight) {
  VirtualMain main;
  main.run(2.05, holdFor(0, 100));  // the first ping waits
  ASSERT_EQ(main.posted_.size(), 1u);
  auto staleAnswer = std::move(main.posted_.front());
  main.posted_.clear();
  // A suspension makes the watcher forget the first ping and post a second one.
  main.clock_ += 5;
  main.nextTick_ = main.clock_;
  main.run(kStep, holdFor(0, 100));
  ASSERT_EQ(main.posted_.size(), 1u);
  const double secondPingAt = main.clock_ - main.origin_;

  staleAnswer();  // the first ping runs late
  main.run(5, holdFor(0, 100));
  EXPECT_EQ(main.posted_.size(), 1u) << "the second ping is still waiting, so no third was posted";
  ASSERT_EQ(main.reports_.size(), 1u);
  EXPECT_EQ(main.reports_[0].waited, main.reports_[0].at - secondPingAt) << "measured from the second ping";
}

TEST(StallDetection, AReportThatCannotBeWrittenIsLoggedAndTheWatcherGoesOn) {
  testsupport::TempDir temp;
  testsupport::writeBytes(temp.file("not-a-folder"), {'x'});
  testsupport::ScopedEnvironment state("XDG_STATE_HOME", temp.file("not-a-folder"));
  watchdogtest::LogCapture log;
  VirtualMain main(/*realReporter=*/true);
  main.run(45, holdFor(5.1875, 100));

  const std::vector<std::string> lines = log.critical();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind(
                "Main-thread stall report failed: Cannot create the folder " + temp.file("not-a-folder/RAVAvidir"), 0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1], "Main thread stalled for 3s. (not written) ");
  EXPECT_EQ(lines[2].rfind("Main-thread stall report failed: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "Main thread still stalled after 30s. (not written) ");
}

}  // namespace
}  // namespace watchdog
