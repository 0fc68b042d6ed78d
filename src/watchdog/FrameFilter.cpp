/*
 * Reduces a raw stack walk to a bounded list of addresses in one pass over the frames.
 */
#include "watchdog/FrameFilter.h"

namespace watchdog {

std::vector<std::uint64_t> reportedAddresses(std::span<const RawFrame> frames) {
  std::vector<std::uint64_t> addresses;
  for (std::size_t i = 0; i < frames.size() && addresses.size() < kMaxReportedFrames; ++i) {
    // Callers lie higher on a downward-growing stack; an equal pointer ends the walk too.
    if (i > 0 && frames[i].stackPointer <= frames[i - 1].stackPointer) break;
    const std::uint64_t address = frames[i].address;
    if (address == 0 || (!addresses.empty() && addresses.back() == address)) continue;
    addresses.push_back(address);
  }
  return addresses;
}

}  // namespace watchdog
