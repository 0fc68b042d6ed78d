#pragma once
// Looks at this process, or another, from outside: its threads and its report folder.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace watchdogtest {

// Names of the threads of process `pid` (from /proc).
std::vector<std::string> threadNames(pid_t pid);
int countThreadsNamed(pid_t pid, const std::string& name);

// The hang reports ("*.txt") in a folder, sorted.
std::vector<std::string> reportFiles(const std::string& folder);

// Runs the main thread's event loop until `done` or until `limit` has passed.
void runEventLoop(std::chrono::milliseconds limit, const std::function<bool()>& done = {});

}  // namespace watchdogtest
