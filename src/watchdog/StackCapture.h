#pragma once
// Copies another thread's call stack without its help: the thread is interrupted by a real-time signal whose
// handler unwinds the interrupted context into a preallocated buffer. Only async-signal-safe work happens
// in the handler; the frames are named later, on the calling thread.

#include <pthread.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace watchdog {

// The thread whose stack is wanted, as seen by pthreads and by the kernel.
struct ThreadHandle {
  pthread_t thread{};
  pid_t tid = 0;  // 0: not set

  static ThreadHandle current();
};

// One unwound frame: the instruction address and the stack pointer at that frame.
struct RawFrame {
  std::uint64_t address = 0;
  std::uint64_t stackPointer = 0;
};

// Interrupts `target` and waits at most `timeout` for its frames, innermost first. Nothing when the target
// is unset or is the calling thread, when the signal cannot be had (someone else handles it, libunwind is
// missing), when the signal was not delivered in time, or when unwinding gave no frame. A handler that runs
// after the wait gave up writes nowhere that is being read.
std::vector<RawFrame> captureThreadStack(const ThreadHandle& target, std::chrono::milliseconds timeout);

}  // namespace watchdog
