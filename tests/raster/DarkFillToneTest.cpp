// Dark fills, inline pictures and the text on them through the whole matched render, against a plain MuPDF
// render of the same page: the text pass gives black ink its stepped edges but never blackens a dark fill.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "raster/CoverageFixtures.h"
#include "raster/PageRasterizer.h"

namespace raster::PageRasterizer {
namespace {

RasterImage matchedRender(const RasterPageSnapshot& snapshot, double dpi) {
  RenderRequest request;
  request.dpi = dpi;
  CancelFlag cancel;
  std::optional<RasterImage> image = render(snapshot, request, cancel, {});
  EXPECT_TRUE(image);
  return image.value_or(RasterImage{});
}

// Pixels of a page-space rectangle (points, y up) in images of the page at `scale` pixels per point.
struct PixelArea {
  int left, top, right, bottom;
  static PixelArea of(double x, double y, double width, double height, double scale) {
    constexpr double kPageHeight = 792;
    return {static_cast<int>(x * scale), static_cast<int>((kPageHeight - y - height) * scale),
            static_cast<int>((x + width) * scale), static_cast<int>((kPageHeight - y) * scale)};
  }
};

const std::uint8_t* rowOf(const RasterImage& image, int y) {
  return image.bytes().data() + static_cast<std::size_t>(y) * image.bytesPerRow();
}
const std::uint8_t* rowOf(const QImage& image, int y) { return image.constScanLine(y); }

// The largest difference of a channel between the two renders over the area.
int largestDifference(const RasterImage& ours, const QImage& mupdf, const PixelArea& area) {
  int largest = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    const std::uint8_t* theirs = mupdf.constScanLine(y);
    const std::uint8_t* row = rowOf(ours, y);
    for (int x = area.left; x < area.right; ++x) {
      const std::uint8_t* pixel = row + x * 4;
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(pixel[c] - theirs[x * 4 + c]));
    }
  }
  return largest;
}

// How many pixels of the area have every channel at most `dark` or, with a negative `dark`, at least -dark.
template <class Image>
int pixelsBeyond(const Image& image, const PixelArea& area, int dark) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    const std::uint8_t* row = rowOf(image, y);
    for (int x = area.left; x < area.right; ++x) {
      const std::uint8_t* p = row + x * 4;
      const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
      count += dark >= 0 ? high <= dark : low >= -dark;
    }
  }
  return count;
}

std::string filledBox(const std::string& colour) {
  return colour + " " + std::to_string(rastertest::kDarkBoxLeft) + " " + std::to_string(rastertest::kDarkBoxBottom) +
         " 300 120 re f";
}

// A picture over the box of 16 x 16 samples in four dark quarters of one colour each.
std::string inlinePicture() {
  const char* const quarters[2][2] = {{"40302A", "64574F"}, {"333333", "806A60"}};
  std::string samples;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) samples += quarters[y / 8][x / 8];
  return "300 0 0 120 150 500 cm BI /W 16 /H 16 /CS /RGB /BPC 8 /F /AHx ID " + samples + "> EI";
}

TEST(DarkFillTone, BoxesKeepTheirToneBesideAndUnderText) {
  struct Box {
    const char* name;
    std::string content;
  };
  const Box boxes[] = {
      {"0.2 g", filledBox("0.2 g")},
      {"0.4 g", filledBox("0.4 g")},
      {"0.5 g", filledBox("0.5 g")},
      {"0.6 g", filledBox("0.6 g")},
      {"0.2 rgb", filledBox("0.22 0.17 0.16 rg")},
      {"0.4 rgb", filledBox("0.39 0.34 0.33 rg")},
      {"0.5 rgb", filledBox("0.5 0.45 0.44 rg")},
      {"0.6 rgb", filledBox("0.62 0.57 0.56 rg")},
      {"dark blue", filledBox("0.1 0.15 0.4 rg")},
      {"inline picture", inlinePicture()},
  };
  struct Text {
    const char* name;
    bool onIt, beside;
  };
  const Text texts[] = {{"no text", false, false}, {"text beside", false, true}, {"text on it", true, false},
                        {"text on it and beside", true, true}};
  for (const double dpi : {96.0, 144.0}) {
    const double scale = dpi / 72;
    // The box's right part, clear of its edges and of the text on its left half; the picture's quarters
    // meet at its middle, so the part keeps clear of that too.
    const PixelArea clear[] = {PixelArea::of(320, 505, 125, 52, scale), PixelArea::of(320, 563, 125, 52, scale)};
    const PixelArea textOnIt = PixelArea::of(158, 550, 140, 60, scale);
    for (const Box& box : boxes) {
      for (const Text& text : texts) {
        SCOPED_TRACE(testing::Message() << box.name << ", " << text.name << " at " << dpi << " dpi");
        const RasterPageSnapshot snapshot =
            rastertest::pageSnapshot(rastertest::darkBoxPdf(box.content, text.onIt, text.beside));
        const RasterImage ours = matchedRender(snapshot, dpi);
        ASSERT_FALSE(ours.isNull());
        const QImage mupdf = rastertest::plainRender(snapshot, ours.width(), ours.height());
        for (const PixelArea& area : clear) EXPECT_LE(largestDifference(ours, mupdf, area), 12);
        if (!text.onIt) continue;
        // White and black letters both still stand out from the box. Black ones have about as many pixels as
        // MuPDF draws; white ones on a dark fill at least most of them, as their edges step down to the fill.
        // (On a fill lighter than the dark test, black letters get white edges as on paper.)
        const int black = pixelsBeyond(ours, textOnIt, 40), mupdfBlack = pixelsBeyond(mupdf, textOnIt, 40);
        EXPECT_GT(mupdfBlack, 100);
        EXPECT_GE(black, mupdfBlack * 7 / 10);
        EXPECT_LE(black, mupdfBlack * 15 / 10);
        const int white = pixelsBeyond(ours, textOnIt, -200), mupdfWhite = pixelsBeyond(mupdf, textOnIt, -200);
        EXPECT_GT(mupdfWhite, 100);
        EXPECT_GE(white, mupdfWhite * 6 / 10);
      }
    }
  }
}

}  // namespace
}  // namespace raster::PageRasterizer
