#pragma once
// Runs the iterations of a loop on a process-wide pool of worker threads.
//
// parallelFor(n, body) calls body(0) ... body(n - 1), each exactly once, in no fixed order and on several threads
// at once (the calling thread helps), and returns only when every call has returned. When a body throws, no
// further iterations start, the ones running finish, and the first exception is rethrown to the caller.
// Calls may nest: a body may call parallelFor again, since its caller always works through its own loop.

#include <cstddef>
#include <functional>

namespace core {

void parallelFor(std::size_t n, const std::function<void(std::size_t)>& body);

// Threads of the pool besides the calling one: at least 4, more on machines with more cores.
std::size_t parallelForWorkerCount();

}  // namespace core
