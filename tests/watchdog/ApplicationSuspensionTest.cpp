// The real application, held stopped from outside and continued: a suspended process is not a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WatchdogProcess.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The application with its state folder elsewhere, on the offscreen platform; stopped when the test ends.
class Application {
 public:
  Application(const std::string& stateHome, const std::string& logFile) {
    std::vector<std::string> environment = {"XDG_STATE_HOME=" + stateHome, "QT_QPA_PLATFORM=offscreen"};
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (text.rfind("XDG_STATE_HOME=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0) environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = RAVAVIDIR_APP_EXECUTABLE;
    char* argv[] = {program.data(), nullptr};
    // What the application logs goes to a file, for the failure message.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Application() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0 || ended_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == 0) return true;
    ended_ = true;
    return false;
  }
  // How the process ended, for failure messages.
  std::string ending() const {
    if (!ended_) return "still running";
    if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
    return "exited with " + std::to_string(WEXITSTATUS(status_));
  }

 private:
  pid_t pid_ = 0;
  bool ended_ = false;
  int status_ = 0;
};

TEST(ApplicationSuspension, AStoppedAndContinuedApplicationWritesNoReport) {
  testsupport::TempDir stateHome;
  const std::string logFile = stateHome.file("application.log");
  Application app(stateHome.path(), logFile);
  const auto logged = [&] {
    const auto bytes = testsupport::readBytes(logFile);
    return std::string(bytes.begin(), bytes.end());
  };
  ASSERT_GT(app.pid(), 0);
  // The watchdog starts on the event loop's first turn.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (watchdogtest::countThreadsNamed(app.pid(), "hangwatchdog") == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(app.running()) << app.ending() << "\n" << logged();
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(watchdogtest::countThreadsNamed(app.pid(), "hangwatchdog"), 1);
  std::this_thread::sleep_for(1500ms);

  ASSERT_EQ(::kill(app.pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(5s);
  ASSERT_EQ(::kill(app.pid(), SIGCONT), 0);
  std::this_thread::sleep_for(4s);  // several ticks after the gap

  EXPECT_TRUE(app.running()) << app.ending() << "\n" << logged();
  EXPECT_TRUE(watchdogtest::reportFiles(stateHome.path() + "/RAVAvidir").empty()) << logged();
}

}  // namespace
