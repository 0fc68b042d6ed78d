// The backing store keeps what is visible and drops the longest unused backings beyond its budget.

#include <gtest/gtest.h>

#include "platform/ui/PageBackingStore.h"

namespace {

// Stores backings of a known byte size and checks which of them survive trim. RGB32 takes four
// bytes a pixel, so the dimensions passed here decide how much of the budget a backing uses. Since
// find also counts as a use, the order of calls decides what is dropped.
ui::PageBacking backingOf(int width, int height) {
  ui::PageBacking backing;
  backing.image = QImage(width, height, QImage::Format_RGB32);
  return backing;
}

TEST(PageBackingStore, TrimsLeastRecentlyUsedPagesThatAreNotKept) {
  const std::size_t page = 100 * 100 * 4;
  // Room for three of the five backings stored below, 120000 of 200000 bytes.
  ui::PageBackingStore store(3 * page);
  std::vector<core::Uuid> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(core::Uuid::random());
    store.store(ids.back(), backingOf(100, 100));
  }
  store.find(ids[0]);  // used again: now the most recent
  // From oldest to newest use the order is now 1, 2, 3, 4, 0. Page 1 is kept by request, so 2 and
  // 3 go.
  store.trim({ids[1]});
  EXPECT_EQ(store.count(), 3u);
  EXPECT_LE(store.bytes(), 3 * page);
  EXPECT_NE(store.find(ids[0]), nullptr);  // recently used
  EXPECT_NE(store.find(ids[1]), nullptr);  // kept although old
  EXPECT_NE(store.find(ids[4]), nullptr);  // newest
  EXPECT_EQ(store.find(ids[2]), nullptr);
  EXPECT_EQ(store.find(ids[3]), nullptr);
}

TEST(PageBackingStore, KeptPagesStayEvenOverBudget) {
  ui::PageBackingStore store(10);
  const core::Uuid a = core::Uuid::random(), b = core::Uuid::random();
  store.store(a, backingOf(50, 50));
  store.store(b, backingOf(50, 50));
  store.trim({a, b});
  EXPECT_EQ(store.count(), 2u);
  // Page b alone takes 10000 bytes against a budget of 10, yet stays because it is named.
  store.trim({b});
  EXPECT_EQ(store.find(a), nullptr);
  EXPECT_NE(store.find(b), nullptr);
}

TEST(PageBackingStore, DirtyRectanglesGoToTheirPageOnly) {
  ui::PageBackingStore store;
  const core::Uuid a = core::Uuid::random(), b = core::Uuid::random();
  store.store(a, backingOf(10, 10));
  store.store(b, backingOf(10, 10));
  // A negative width is normalised: x = 10 with width -5 is stored as x = 5 with width 5.
  store.markDirty(a, gfx::Rect{10, 20, -5, 5});
  store.markDirty(core::Uuid::random(), gfx::Rect{0, 0, 1, 1});
  ASSERT_EQ(store.find(a)->dirty.size(), 1u);
  EXPECT_EQ(store.find(a)->dirty[0], (gfx::Rect{5, 20, 5, 5}));
  EXPECT_TRUE(store.find(b)->dirty.empty());
}

}  // namespace
