/*
 * Checks that the uptime clock is positive, never decreases and advances.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Clock, UptimeIsPositiveAndNeverGoesBack) {
  double previous = core::uptimeSeconds();
  EXPECT_GT(previous, 0);
  for (int i = 0; i < 1000; ++i) {
    const double now = core::uptimeSeconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
  // Back-to-back readings may be equal, so the strict comparison needs a pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GT(core::uptimeSeconds(), previous);
}

}  // namespace
