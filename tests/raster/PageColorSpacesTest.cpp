/*
 * Builds one-page PDFs in memory and checks which ICC-based colour spaces pageIccColorSpaces finds
 * in the page's own resources, by name and component count.
 */
#include <gtest/gtest.h>

#include "platform/pdf/Reader.h"
#include "raster/GlyphPassFixtures.h"
#include "raster/PageFixture.h"
#include "raster/PageObjectReads.h"

namespace raster {
namespace {

TEST(PageColorSpaces, KnowsTheIccBasedSpacesOfThePageByComponentCount) {
  // The profile is empty, so the count can only come from /N.
  const std::string icc = "<< /N 3 /Length 0 >>\nstream\n\nendstream";
  rastertest::OnePage page;
  page.pageEntries =
      "/Resources << /ColorSpace << /Rgb [/ICCBased 4 0 R] /Cmyk [/ICCBased 5 0 R] /Gray [/ICCBased 6 0 R] "
      "/Two [/ICCBased 7 0 R] /Idx [/Indexed /DeviceRGB 1 <000000FFFFFF>] /Alias /DeviceRGB /Ref 8 0 R >> >>";
  // These become objects 4 to 8, the numbers used above.
  page.objects = {icc, "<< /N 4 /Length 0 >>\nstream\n\nendstream", "<< /N 1 /Length 0 >>\nstream\n\nendstream",
                  "<< /N 2 /Length 0 >>\nstream\n\nendstream", "[/ICCBased 4 0 R]"};
  auto reader = rastertest::openOnePage(page);
  ASSERT_TRUE(reader);
  // Ref counts through its reference; Two, Idx and Alias are left out.
  const std::map<std::string, int> expected = {{"Rgb", 3}, {"Cmyk", 4}, {"Gray", 1}, {"Ref", 3}};
  EXPECT_EQ(pageIccColorSpaces(*reader, 0), expected);

  // What the page tree holds is not the page's own.
  page.pagesEntries = page.pageEntries;
  // The same resources now sit on the parent node only.
  page.pageEntries.clear();
  EXPECT_TRUE(pageIccColorSpaces(*rastertest::openOnePage(page), 0).empty());
}

}  // namespace
}  // namespace raster
