#pragma once
// libunwind's local unwinder, loaded privately. Linking libunwind.so into the program would put its
// _Unwind_* entry points ahead of libgcc's in the global symbol scope and so take over C++ exception
// unwinding for the whole process; opening it with RTLD_LOCAL keeps it to the stack capture.

#include <cstdint>

namespace watchdog {

struct RawFrame;

// Loads the library once (thread-safe); false when it is missing.
bool loadLocalUnwinder();

// Unwinds from a signal handler's context (its third argument) into `frames`, innermost first: the
// interrupted instruction first. Async-signal-safe once loadLocalUnwinder() returned true. Returns the count.
int unwindSignalContext(void* signalContext, RawFrame* frames, int capacity);

}  // namespace watchdog
