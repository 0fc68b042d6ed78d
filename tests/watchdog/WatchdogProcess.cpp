/*
 * Reads thread names from /proc and report names from a folder, and turns the Qt event loop for
 * the tests. A directory that cannot be opened gives an empty list, so a report folder that does
 * not exist yet counts as holding no reports.
 */
#include "WatchdogProcess.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace watchdogtest {

std::vector<std::string> threadNames(pid_t pid) {
  std::vector<std::string> names;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    // A thread may end between the listing and this read; its name is then left out.
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

int countThreadsNamed(pid_t pid, const std::string& name) {
  const auto names = threadNames(pid);
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

std::vector<std::string> reportFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void runEventLoop(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  // The condition is asked before each turn, so one that already holds returns without processing
  // events.
  while (timer.elapsed() < limit.count() && !(done && done())) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace watchdogtest
