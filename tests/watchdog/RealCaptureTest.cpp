// A real stall of this test's main thread, reported by the process's own watchdog.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include <QTimer>

#include "LogCapture.h"
#include "WatchdogProcess.h"
#include "platform/core/Numbers.h"
#include "support/TestSupport.h"
#include "support/TestSupport.h"
#include "watchdog/MainThreadWatchdog.h"

using namespace std::chrono_literals;

// Keeps the calling thread busy, away from its event loop, until `done` says so (at least `least`, at
// most `most`). It sleeps in short steps, as a stuck program waiting on something would.
__attribute__((noinline)) void holdMainThread(std::chrono::milliseconds least, std::chrono::milliseconds most,
                                              const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const auto held = std::chrono::steady_clock::now() - start;
    if (held >= most || (held >= least && done())) break;
    timespec pause{0, 20'000'000};
    ::nanosleep(&pause, nullptr);
  }
  asm volatile("" ::: "memory");  // keeps this frame a frame of its own
}

namespace {

std::vector<std::string> frameLinesOf(const std::string& report) {
  std::vector<std::string> frames;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 4 && line.compare(2, 4, "  0x") == 0) frames.push_back(line);
  }
  return frames;
}

std::ptrdiff_t indexOfFrame(const std::vector<std::string>& frames, const std::string& part) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].find(part) != std::string::npos) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

TEST(RealStall, TheReportNamesTheFunctionThatBlocksTheMainThread) {
  testsupport::TempDir stateHome;
  testsupport::ScopedEnvironment env("XDG_STATE_HOME", stateHome.path());
  const std::string folder = stateHome.path() + "/RAVAvidir";
  watchdogtest::LogCapture log;
  watchdog::MainThreadWatchdog::startWatchdog();
  watchdogtest::runEventLoop(1500ms);
  ASSERT_TRUE(watchdogtest::reportFiles(folder).empty());

  // A report comes 3 to 4 s into a block.
  holdMainThread(4000ms, 6000ms, [&] { return !watchdogtest::reportFiles(folder).empty(); });

  const auto files = watchdogtest::reportFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  const auto bytes = testsupport::readBytes(files[0]);
  const std::string report(bytes.begin(), bytes.end());
  const auto frames = frameLinesOf(report);
  const auto blocker = indexOfFrame(frames, "  holdMainThread(");
  const auto main = indexOfFrame(frames, "  main + ");
  ASSERT_GE(blocker, 0) << report;
  EXPECT_LE(blocker, 5) << report;
  EXPECT_GT(main, blocker) << report;
  // Measured from the ping, which may have been posted up to a tick before the block began.
  const auto stallAt = report.find("\nStall: ");
  ASSERT_NE(stallAt, std::string::npos) << report;
  const double stall = core::parseNumber(report.substr(stallAt + 8, 3)).value_or(0);
  EXPECT_GE(stall, 3.0);
  EXPECT_LE(stall, 4.0);

  // The main thread goes on: the ping it held runs, and no follow-up comes.
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  watchdogtest::runEventLoop(2500ms);
  EXPECT_TRUE(ran);
  const auto after = testsupport::readBytes(files[0]);
  EXPECT_EQ(std::string(after.begin(), after.end()), report);

  const auto lines = log.critical();
  ASSERT_EQ(lines.size(), 1u);
  const bool threeOrFour = lines[0].rfind("Main thread stalled for 3s. ", 0) == 0 ||
                           lines[0].rfind("Main thread stalled for 4s. ", 0) == 0;
  EXPECT_TRUE(threeOrFour) << lines[0];
  EXPECT_NE(lines[0].find("s. " + files[0] + " "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(frames[0].substr(4) + " | " + frames[1].substr(4)), std::string::npos) << lines[0];
}

TEST(RealStall, AnOutsideDebuggerSeesTheSameFunction) {
  if (!testsupport::haveTool("eu-stack")) GTEST_SKIP() << "eu-stack is not installed";
  std::atomic<bool> finished = false;
  testsupport::CommandResult result;
  std::thread looker([&] {
    std::this_thread::sleep_for(300ms);
    result = testsupport::run({"eu-stack", "-p", std::to_string(::getpid())});
    finished = true;
  });
  holdMainThread(500ms, 20000ms, [&] { return finished.load(); });
  looker.join();
  const std::string mainThread = "TID " + std::to_string(::getpid()) + ":";
  const auto start = result.out.find(mainThread);
  if (result.exitCode != 0 && start == std::string::npos) GTEST_SKIP() << "eu-stack cannot attach: " << result.err;
  ASSERT_NE(start, std::string::npos) << result.out;
  const auto end = result.out.find("TID ", start + mainThread.size());
  const std::string stack = result.out.substr(start, end == std::string::npos ? std::string::npos : end - start);
  EXPECT_NE(stack.find("holdMainThread"), std::string::npos) << stack;
}

}  // namespace
