/*
 * Names the font folder of one process and clears away those that ended processes left behind. The
 * sweep parses each entry's name back into a process id, then tests in turn for a real folder, its
 * owner, its age and whether that process still runs; removal follows only when every test passes.
 */
#include "forms/StaleFontFolders.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace forms::DocumentFont {
namespace {

// The process id a folder name gives, when it is a process folder name.
std::optional<int> processIdOf(const std::string& name) {
  int processId = 0;
  unsigned random = 0;
  int consumed = 0;
  // %n is not counted in the result, so 2 means that both numbers were read; the length check
  // below then turns away trailing text, as in "12-0000abcdx".
  if (std::sscanf(name.c_str(), "%d-%8x%n", &processId, &random, &consumed) != 2) return std::nullopt;
  if (consumed != int(name.size()) || processId <= 0) return std::nullopt;
  return processId;
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means that it does,
// under another user.
bool processRuns(int processId) { return ::kill(processId, 0) == 0 || errno == EPERM; }

}  // namespace

std::string processFolderName(int processId, unsigned random) {
  char name[32];
  std::snprintf(name, sizeof name, "%d-%08x", processId, random);
  return name;
}

int sweepStaleFontFolders(const std::string& base, std::chrono::system_clock::time_point now) {
  DIR* folder = ::opendir(base.c_str());
  if (!folder) return 0;
  const auto staleBefore = std::chrono::system_clock::to_time_t(now - kStaleFontFolderAge);
  int removed = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    const auto processId = processIdOf(name);
    if (!processId || *processId == ::getpid()) continue;
    struct stat status {};
    const std::string path = base + "/" + name;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    if (status.st_uid != ::geteuid() || status.st_mtime >= staleBefore) continue;
    if (processRuns(*processId)) continue;
    removeFolderTree(path);
    ++removed;
  }
  ::closedir(folder);
  return removed;
}

void removeFolderTree(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);  // removes links themselves, never what they point to
}

}  // namespace forms::DocumentFont
