/*
 * Pins the full names of the logging categories: each one checked is the application id, a dot and
 * a suffix, so a renamed category fails here.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, CategoriesAreNamedAfterTheApplication) {
  EXPECT_STREQ(core::applicationId(), "org.ravavidir.RAVAvidir");
  EXPECT_STREQ(lcSave().categoryName(), "org.ravavidir.RAVAvidir.save");
  EXPECT_STREQ(lcDocument().categoryName(), "org.ravavidir.RAVAvidir.document");
  EXPECT_STREQ(lcRasterMemory().categoryName(), "org.ravavidir.RAVAvidir.RasterMemory");
  EXPECT_STREQ(lcHangWatchdog().categoryName(), "org.ravavidir.RAVAvidir.HangWatchdog");
}

}  // namespace
