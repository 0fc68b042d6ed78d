#pragma once
// What the watchdog does when the main thread stalls: copy its stack, name the frames, write the report and
// log a one-line summary.

#include <optional>
#include <string>

#include "watchdog/StackCapture.h"
#include "watchdog/Symbolizer.h"

namespace watchdog {

// Used on the watchdog thread only.
class HangReporter {
 public:
  // `reportPath` is the current stall's file; a first report sets it, a follow-up appends to it.
  void reportStall(const ThreadHandle& mainThread, bool followUp, double stallSeconds,
                   std::optional<std::string>& reportPath);

 private:
  Symbolizer symbolizer_;
};

}  // namespace watchdog
