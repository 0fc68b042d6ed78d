#pragma once
// Monotonic uptime (CLOCK_MONOTONIC): never jumps with the wall clock.

namespace core {

double uptimeSeconds();

}  // namespace core
