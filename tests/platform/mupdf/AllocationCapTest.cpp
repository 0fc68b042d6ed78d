/*
 * Checks a scoped limit on MuPDF's memory by allocating buffers of known size below and above it,
 * with handles freeing each buffer that was granted.
 */
#include <gtest/gtest.h>

#include "platform/mupdf/AllocationCap.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"

namespace {

fz_buffer* newBuffer(std::size_t size) {
  return mupdf::guarded([&](fz_context* ctx) { return fz_new_buffer(ctx, size); });
}

TEST(AllocationCap, RefusesWhatWouldPassTheLimitAndOnlyWhileItIsOpen) {
  {
    mupdf::AllocationCap cap(1 << 20);
    auto small = mupdf::BufferRef::adopt(newBuffer(100 * 1024));
    EXPECT_FALSE(cap.reached());
    try {
      auto large = mupdf::BufferRef::adopt(newBuffer(2 << 20));
      ADD_FAILURE() << "a buffer past the cap was allocated";
    } catch (const mupdf::Error&) {
    }
    EXPECT_TRUE(cap.reached());
    // The peak covers the granted 100 KiB but not the refused 2 MiB, which would have put it past
    // the limit.
    EXPECT_GE(cap.peak(), std::size_t(100 * 1024));
    EXPECT_LT(cap.peak(), std::size_t(1 << 20));
  }
  // Outside the scope the same allocation succeeds.
  EXPECT_NO_THROW(mupdf::BufferRef::adopt(newBuffer(2 << 20)));
}

TEST(AllocationCap, CountsWhatIsFreedAndNestsInnermostFirst) {
  mupdf::AllocationCap outer(4 << 20);
  // Sixteen buffers of 1 MiB fit under a 4 MiB cap only if freed memory is subtracted again.
  for (int i = 0; i < 16; ++i) EXPECT_NO_THROW(mupdf::BufferRef::adopt(newBuffer(1 << 20)));  // each freed again
  EXPECT_FALSE(outer.reached());
  {
    mupdf::AllocationCap inner(64 * 1024);
    EXPECT_THROW(mupdf::BufferRef::adopt(newBuffer(1 << 20)), mupdf::Error);
    EXPECT_TRUE(inner.reached());
  }
  // A refusal by the inner cap must not mark the outer one.
  EXPECT_FALSE(outer.reached());
  EXPECT_NO_THROW(mupdf::BufferRef::adopt(newBuffer(1 << 20)));
}

}  // namespace
