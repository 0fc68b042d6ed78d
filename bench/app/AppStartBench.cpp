// Start-up of the viewer against two others: for `ravavidir`, the time from exec to its first page painted
// (the line the program logs then); for zathura and MuPDF's viewer, from exec to the first window of the file
// being mapped on the X display (both paint with their window). Files: a small form and generated files of
// 100, 1,000 and 10,000 pages. Run on one X server, best on pinned cores, for example:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" taskset -c 6,7 build/test/bench/app/app_start_bench
//
// Each case starts the three viewers in turn, 7 times over, so that a change of the machine's load falls on
// all alike, and reports the medians as counters with ours over each peer's. A window counts as mapped once
// xdotool finds a visible window whose name holds the file's name.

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

// The peers; ours is started by timeToFirstPaint.
const std::vector<Viewer>& viewers() {
  static const std::vector<Viewer> list = {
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

bool have(const std::string& program) {
  return testsupport::run({"sh", "-c", "command -v " + program}).exitCode == 0;
}

bool installed(const Viewer& viewer) {
  static std::map<std::string, bool> known;
  const auto found = known.find(viewer.name);
  if (found != known.end()) return found->second;
  return known[viewer.name] = have(viewer.command.front());
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

// One round per iteration: ours to its first page painted, then each peer to its window. The iteration's time
// is ours; the counters give every viewer's median in milliseconds and ours over each peer's.
void openFile(benchmark::State& state, const std::string& file) {
  const std::string& path = files().at(file);
  const std::string title = std::filesystem::path(path).filename().string();
  std::map<std::string, std::vector<double>> times;
  for (auto _ : state) {
    const std::optional<double> ours = timeToFirstPaint(path);
    if (!ours) {
      state.SkipWithError("no first page painted");
      return;
    }
    times["ravavidir"].push_back(*ours);
    state.SetIterationTime(*ours);
    for (const Viewer& viewer : viewers()) {
      if (!installed(viewer)) continue;
      if (const auto seconds = timeToWindow(viewer, path, title)) times[viewer.name].push_back(*seconds);
    }
  }
  const double ours = median(times["ravavidir"]);
  state.counters["ravavidir_ms"] = ours * 1000;
  medians()["ravavidir/" + file] = ours;
  for (const auto& [name, list] : times) {
    if (name == "ravavidir" || list.empty()) continue;
    const double theirs = median(list);
    medians()[name + "/" + file] = theirs;
    state.counters[name + "_ms"] = theirs * 1000;
    state.counters["over_" + name] = ours / theirs;
  }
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
  for (const int pages : {100, 1000, 10000}) {
    const std::string file = std::to_string(pages) + " pages";
    files()[file] = home.file("startbench-" + std::to_string(pages) + ".pdf");
    const core::Bytes bytes = testsupport::generatedPageFile(pages);
    std::ofstream(files()[file], std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
  }
  for (const auto& [file, path] : files()) {
    benchmark::RegisterBenchmark(("open/" + file).c_str(), [file = file](benchmark::State& state) { openFile(state, file); })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average at the end: %.1f %.1f %.1f\n", load[0], load[1], load[2]);
  for (const auto& [file, path] : files()) {
    const auto ours = medians().find("ravavidir/" + file);
    if (ours == medians().end()) continue;
    std::printf("%s: ravavidir to its first page painted %.0f ms", file.c_str(), ours->second * 1000);
    for (const char* peer : {"mupdf", "zathura"}) {
      if (const auto theirs = medians().find(std::string(peer) + "/" + file); theirs != medians().end())
        std::printf(", %s %.0f ms (ours over it %.2f)", peer, theirs->second * 1000, ours->second / theirs->second);
    }
    std::printf("\n");
  }
  const auto small = medians().find("ravavidir/100 pages"), large = medians().find("ravavidir/10000 pages");
  if (small != medians().end() && large != medians().end())
    std::printf("10,000 pages over 100 pages: %.2f (goal at most 2)\n", large->second / small->second);
  return 0;
}
