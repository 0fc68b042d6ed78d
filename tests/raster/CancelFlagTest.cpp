#include <gtest/gtest.h>

#include <optional>

#include "raster/CancelFlag.h"

namespace raster {
namespace {

TEST(CancelFlagTest, CancellingAbortsTheLinkedCookiesOnly) {
  CancelFlag flag;
  fz_cookie linked{}, unlinked{}, laterUnlinked{};
  std::optional<CancelFlag::CookieLink> gone(std::in_place, flag, laterUnlinked);
  const CancelFlag::CookieLink link(flag, linked);
  gone.reset();
  EXPECT_EQ(linked.abort, 0);
  flag.cancel();
  EXPECT_TRUE(flag.isCancelled());
  EXPECT_EQ(linked.abort, 1);
  EXPECT_EQ(unlinked.abort, 0);
  EXPECT_EQ(laterUnlinked.abort, 0);

  // A cookie linked after the cancel is aborted at once.
  fz_cookie late{};
  const CancelFlag::CookieLink lateLink(flag, late);
  EXPECT_EQ(late.abort, 1);
}

}  // namespace
}  // namespace raster
