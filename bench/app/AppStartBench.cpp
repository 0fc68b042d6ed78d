// Start-up of the viewer against two others: the time from exec to the first window of the file being mapped
// on the X display, for `ravavidir`, zathura and MuPDF's viewer, on a small form and on a 2,000-page file.
// Run on one X server, for example:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/test/bench/app/app_start_bench
//
// Each case starts its viewer 10 times and reports the median. A window counts as mapped once xdotool finds
// a visible window whose name holds the file's name. Ours is also timed to its first page painted (the line
// the program logs then). At the end a line gives ours over zathura's per file.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/GeneratedDocuments.h"
#include "support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Viewer {
  std::string name;
  std::vector<std::string> command;  // the file's path follows
};

const std::vector<Viewer>& viewers() {
  static const std::vector<Viewer> list = {
      {"ravavidir", {RAVAVIDIR_EXECUTABLE}},
      {"zathura", {"zathura"}},
      {"mupdf", {"mupdf"}},
  };
  return list;
}

// The two files, copied to names that appear in no other window title.
std::map<std::string, std::string>& files() {
  static std::map<std::string, std::string> paths;
  return paths;
}

std::map<std::string, double>& medians() {  // "viewer/file" -> seconds
  static std::map<std::string, double> values;
  return values;
}

bool windowShown(const std::string& title) {
  return testsupport::run({"xdotool", "search", "--onlyvisible", "--name", title}).exitCode == 0;
}

// Starts the program; its standard error goes to `errorPipe` when one is given, else nowhere (the viewers'
// chatter would mix with the report).
pid_t start(const std::vector<std::string>& argv, int errorPipe = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    if (errorPipe >= 0) {
      dup2(errorPipe, STDERR_FILENO);
      // The line of the first page painted is a diagnostic the program writes only when asked.
      setenv("QT_LOGGING_RULES", RAVAVIDIR_APP_ID ".app.info=true", 1);
    } else {
      std::freopen("/dev/null", "w", stderr);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Seconds from exec to the window being mapped; none when it did not show within 60 s.
std::optional<double> timeToWindow(const Viewer& viewer, const std::string& path, const std::string& title) {
  std::vector<std::string> argv = viewer.command;
  argv.push_back(path);
  const auto started = Clock::now();
  const pid_t pid = start(argv);
  std::optional<double> seconds;
  while (Clock::now() - started < std::chrono::seconds(60)) {
    if (windowShown(title)) {
      seconds = std::chrono::duration<double>(Clock::now() - started).count();
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;  // it ended without a window
  }
  stop(pid);
  // Until the window is gone, the next start could find it.
  while (windowShown(title)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return seconds;
}

// Seconds from exec until the program says it painted its first page; none after 60 s.
std::optional<double> timeToFirstPaint(const std::string& path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  const auto started = Clock::now();
  const pid_t pid = start({RAVAVIDIR_EXECUTABLE, path}, pipeEnds[1]);
  close(pipeEnds[1]);
  std::optional<double> seconds;
  std::string seen;
  char buffer[4096];
  while (!seconds && Clock::now() - started < std::chrono::seconds(60)) {
    pollfd wait{pipeEnds[0], POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    seen.append(buffer, std::size_t(got));
    if (seen.find("first page painted") != std::string::npos) {
      seconds = std::chrono::duration<double>(Clock::now() - started).count();
    }
  }
  close(pipeEnds[0]);
  stop(pid);
  return seconds;
}

// Times each iteration with `once` and keeps the median under `key`; `failure` when a start gave no time.
template <class Once>
void measure(benchmark::State& state, const std::string& key, const char* failure, Once once) {
  std::vector<double> times;
  for (auto _ : state) {
    const std::optional<double> seconds = once();
    if (!seconds) {
      state.SkipWithError(failure);
      return;
    }
    times.push_back(*seconds);
    state.SetIterationTime(*seconds);
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) medians()[key] = times[times.size() / 2];
}

void firstPaint(benchmark::State& state, const std::string& file) {
  measure(state, "ravavidir first paint/" + file, "no first page painted",
          [&] { return timeToFirstPaint(files().at(file)); });
}

void startUp(benchmark::State& state, const Viewer& viewer, const std::string& file) {
  const std::string& path = files().at(file);
  const std::string title = std::filesystem::path(path).filename().string();
  measure(state, viewer.name + "/" + file, "no window", [&] { return timeToWindow(viewer, path, title); });
}

bool have(const std::string& program) {
  return testsupport::run({"sh", "-c", "command -v " + program}).exitCode == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "app_start_bench needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  if (!have("xdotool")) {
    std::fprintf(stderr, "app_start_bench needs xdotool\n");
    return 1;
  }
  // Private settings and state, so that no stored window or setting of the user's changes what starts.
  static testsupport::TempDir home;
  setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
  setenv("XDG_STATE_HOME", home.file("state").c_str(), 1);
  const std::string form = std::string(RAVAVIDIR_CORPUS_DIR) + "/files/gen-lo-form.pdf";
  if (std::filesystem::exists(form)) {
    files()["form"] = home.file("startbench-form.pdf");
    std::filesystem::copy_file(form, files()["form"]);
  }
  files()["2000 pages"] = home.file("startbench-2000.pdf");
  {
    const auto& bytes = testsupport::twoThousandPageFile();
    std::ofstream(files()["2000 pages"], std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  std::streamsize(bytes.size()));
  }
  for (const auto& [file, path] : files()) {
    benchmark::RegisterBenchmark(("first paint/ravavidir/" + file).c_str(),
                                 [file = file](benchmark::State& state) { firstPaint(state, file); })
        ->Iterations(10)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const Viewer& viewer : viewers()) {
      if (!have(viewer.command.front())) continue;
      benchmark::RegisterBenchmark(("start/" + viewer.name + "/" + file).c_str(),
                                   [&viewer, file = file](benchmark::State& state) { startUp(state, viewer, file); })
          ->Iterations(10)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [file, path] : files()) {
    const auto ours = medians().find("ravavidir/" + file);
    const auto theirs = medians().find("zathura/" + file);
    if (ours == medians().end() || theirs == medians().end()) continue;
    std::printf("%s: ravavidir %.0f ms, zathura %.0f ms, ours over zathura's %.2f (goal at most 1.0)\n",
                file.c_str(), ours->second * 1000, theirs->second * 1000, ours->second / theirs->second);
    if (const auto mupdf = medians().find("mupdf/" + file); mupdf != medians().end()) {
      std::printf("%s: mupdf %.0f ms\n", file.c_str(), mupdf->second * 1000);
    }
    if (const auto paint = medians().find("ravavidir first paint/" + file); paint != medians().end()) {
      std::printf("%s: ravavidir to its first page painted %.0f ms\n", file.c_str(), paint->second * 1000);
    }
  }
  return 0;
}
