#include "watchdog/StackCapture.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

#include "watchdog/LocalUnwinder.h"

namespace watchdog {
namespace {

// Room for more than the report shows: zero and repeated addresses are left out afterwards.
constexpr int kFrameCapacity = 128;

// Who owns the frame buffer. The waiting side moves idle -> requested and, once done, back to idle; the
// handler moves requested -> capturing -> done. A wait that gives up turns requested back into idle (a late
// handler then finds nothing to do) or capturing into abandoned (the handler, when it finishes, frees the
// buffer itself and posts nothing).
enum State : int { kIdle, kRequested, kCapturing, kDone, kAbandoned };

struct CaptureSlot {
  std::atomic<int> state{kIdle};
  sem_t finished;
  int count = 0;
  RawFrame frames[kFrameCapacity];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free state");

CaptureSlot slot;
int captureSignal = 0;

void onCaptureSignal(int, siginfo_t*, void* context) {
  const int savedErrno = errno;
  int expected = kRequested;
  if (slot.state.compare_exchange_strong(expected, kCapturing)) {
    slot.count = unwindSignalContext(context, slot.frames, kFrameCapacity);
    expected = kCapturing;
    if (slot.state.compare_exchange_strong(expected, kDone)) {
      ::sem_post(&slot.finished);
    } else {
      slot.state.store(kIdle);
    }
  }
  errno = savedErrno;
}

// The handler is installed once, and only over the default disposition: a signal that something else in
// the process handles is left alone and capture stays off.
bool installHandler() {
  if (!loadLocalUnwinder() || ::sem_init(&slot.finished, 0, 0) != 0) return false;
  const int signal = SIGRTMIN + 5;
  struct sigaction previous {};
  if (::sigaction(signal, nullptr, &previous) != 0) return false;
  if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) return false;
  struct sigaction action {};
  action.sa_sigaction = onCaptureSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(signal, &action, nullptr) != 0) return false;
  captureSignal = signal;
  return true;
}

bool captureReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = installHandler(); });
  return ready;
}

std::vector<RawFrame> takeFrames() {
  std::vector<RawFrame> frames(slot.frames, slot.frames + std::clamp(slot.count, 0, kFrameCapacity));
  slot.state.store(kIdle);
  return frames;
}

void waitForHandler(std::chrono::milliseconds timeout) {
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  const auto total = std::chrono::nanoseconds(timeout).count() + deadline.tv_nsec;
  deadline.tv_sec += static_cast<time_t>(total / 1'000'000'000);
  deadline.tv_nsec = static_cast<long>(total % 1'000'000'000);
  while (::sem_clockwait(&slot.finished, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
  }
}

}  // namespace

ThreadHandle ThreadHandle::current() { return ThreadHandle{::pthread_self(), ::gettid()}; }

std::vector<RawFrame> captureThreadStack(const ThreadHandle& target, std::chrono::milliseconds timeout) {
  static std::mutex oneAtATime;
  std::lock_guard lock(oneAtATime);
  if (target.tid == 0 || target.tid == ::gettid() || !captureReady()) return {};

  // A post left over from a capture that was given up must not end the next wait early.
  while (::sem_trywait(&slot.finished) == 0) {
  }
  int expected = kIdle;
  if (!slot.state.compare_exchange_strong(expected, kRequested)) return {};  // an abandoned handler still writes
  if (::pthread_kill(target.thread, captureSignal) != 0) {
    slot.state.store(kIdle);
    return {};
  }
  waitForHandler(timeout);

  expected = kRequested;
  if (slot.state.compare_exchange_strong(expected, kIdle)) return {};  // never delivered
  if (expected == kCapturing && slot.state.compare_exchange_strong(expected, kAbandoned)) return {};
  if (expected != kDone) return {};
  return takeFrames();
}

}  // namespace watchdog
