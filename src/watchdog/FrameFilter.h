#pragma once
// Turns unwound frames into the addresses a hang report lists.

#include <cstdint>
#include <span>
#include <vector>

#include "watchdog/StackCapture.h"

namespace watchdog {

inline constexpr std::size_t kMaxReportedFrames = 48;

// Innermost first, at most kMaxReportedFrames addresses. The walk stops at the first frame whose stack pointer
// does not rise above the one before it (a damaged or looping chain); zero addresses and an address equal to
// the one kept last are left out, and the walk goes on past them.
std::vector<std::uint64_t> reportedAddresses(std::span<const RawFrame> frames);

}  // namespace watchdog
