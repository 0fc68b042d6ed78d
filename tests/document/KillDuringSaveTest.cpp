#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "ControllerFixture.h"
#include "platform/core/Bytes.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDocumentSize = 50u << 20;
constexpr int kRuns = 20;

// A PDF of about 50 MB: one page and a large stream of pseudo-random bytes that differ by `seed`.
core::Bytes largePdf(std::uint32_t seed) {
  std::string data(kDocumentSize, '\0');
  std::mt19937 random(seed);
  for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
    const std::uint32_t word = random();
    std::memcpy(&data[i], &word, 4);
  }
  return documenttest::markedPdf(static_cast<int>(seed), data);
}

// The save child, started and waited for up to its "ready" line.
class SaveChild {
 public:
  SaveChild(const std::string& document, const std::string& newBytes) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = RAVAVIDIR_SAVE_CHILD;
    char* argv[] = {program.data(), const_cast<char*>(document.c_str()), const_cast<char*>(newBytes.c_str()),
                    nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
  }
  ~SaveChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait();
    }
    if (out_ >= 0) close(out_);
  }

  // The next line the child prints, without its line feed; empty at its end.
  std::string readLine() {
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void killNow() { kill(pid_, SIGKILL); }
  int wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(KillDuringSave, FileIsAlwaysTheOldOrTheNewCompleteFile) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not available";
  testsupport::TempDir dir;
  const std::string target = dir.file("Duży dokument.pdf");
  const std::string newBytesFile = dir.file("new-bytes.bin");
  const core::Bytes oldBytes = largePdf(1);
  const core::Bytes newBytes = largePdf(2);
  testsupport::writeBytes(newBytesFile, newBytes);

  // One save left to finish tells how long a save takes.
  testsupport::writeBytes(target, oldBytes);
  Clock::duration saveTime;
  {
    SaveChild child(target, newBytesFile);
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.readLine(), "ready");
    const auto start = Clock::now();
    EXPECT_EQ(child.readLine(), "saved");
    saveTime = Clock::now() - start;
    EXPECT_EQ(child.wait(), 0);
    ASSERT_EQ(testsupport::readBytes(target), newBytes);
  }

  // Kill moments from the start of the save to three times as long as one save alone takes (four saves at a
  // time take longer each). Four children at a time keep the test's run time down; each has its own folder,
  // so that the temporary files a kill leaves stay apart.
  const long window = std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 3;
  // qpdf's verdict on each distinct file: a file byte-identical to one already checked gets the same one.
  std::mutex checkedLock;
  std::map<core::Bytes, testsupport::CommandResult> checked;
  std::atomic<int> nextRun{0}, oldSeen{0}, newSeen{0};
  auto runKills = [&](int worker) {
    std::mt19937 random(20261216 + worker);
    std::uniform_int_distribution<long> delayMicros(0, window);
    const std::string folder = dir.file("worker-" + std::to_string(worker));
    const std::string document = folder + "/Duży dokument.pdf";
    for (int run = nextRun++; run < kRuns; run = nextRun++) {
      // Each run starts from the old file, without the temporary files an earlier kill left behind.
      fs::remove_all(folder);
      fs::create_directory(folder);
      testsupport::writeBytes(document, oldBytes);
      {
        SaveChild child(document, newBytesFile);
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.readLine(), "ready");
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        child.killNow();
        child.wait();
      }
      const core::Bytes onDisk = testsupport::readBytes(document);
      const bool isOld = onDisk == oldBytes;
      const bool isNew = onDisk == newBytes;
      EXPECT_TRUE(isOld || isNew) << "run " << run << ": " << onDisk.size() << " bytes, neither file";
      oldSeen += isOld;
      newSeen += isNew;
      testsupport::CommandResult check;
      {
        std::lock_guard guard(checkedLock);
        const auto found = checked.find(onDisk);
        check = found != checked.end() ? found->second
                                       : checked.emplace(onDisk, testsupport::run({"qpdf", "--check", document}))
                                             .first->second;
      }
      EXPECT_EQ(check.exitCode, 0) << "run " << run << ": " << check.out << check.err;
    }
  };
  std::vector<std::thread> workers;
  for (int worker = 0; worker < 4; ++worker) workers.emplace_back(runKills, worker);
  for (auto& worker : workers) worker.join();
  RecordProperty("old_files", oldSeen.load());
  RecordProperty("new_files", newSeen.load());
  std::printf("save time %lld ms; after %d kills: %d old files, %d new files\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count()), kRuns,
              oldSeen.load(), newSeen.load());
}

}  // namespace
