// Laid-out lines drawn through a graphics context: ink lands where the layout says, fallback glyphs
// included. The picture is kept as text-layout.png in the test folder for a person to look at.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"

namespace {

using text::Font;
using text::FontService;
using text::Layout;

constexpr double kPixelsPerPoint = 2;
constexpr double kPageWidth = 560;
constexpr double kPageHeight = 340;

struct Line {
  const char* fontName;  // empty: the system font
  double size;
  std::u16string text;
};

const std::vector<Line> kLines = {
    {"Helvetica", 20, u"Helvetica: Hamburg AV To 1234"},
    {"Times-Roman", 20, u"Times-Roman: Bibliographie, \u00C5ngstr\u00F6m"},
    {"Courier-Bold", 18, u"Courier-Bold: S1L2 = 'x'"},
    {"Helvetica-BoldOblique", 20, u"Fallback: \u2133 \u27E8x\u27E9 Re\u0301my x\u0301 \U0001F600 \U0001D400"},
    {"Symbol", 20, u"abg S\u00A5"},  // the stand-in maps these codes to its Greek letters and infinity
    {"ZapfDingbats", 20, u"3 4 H n"},
    {"", 16, u"System font: DejaVu Sans \u2192 \u263A"},
};

Font fontOf(const Line& line) {
  return *line.fontName ? *FontService::fontNamed(line.fontName, line.size) : FontService::systemFont(line.size);
}

// The darkest pixel in a rectangle given in points (y up).
int darkestIn(const QImage& image, const gfx::Rect& area) {
  const int x0 = std::max(0, int(area.minX() * kPixelsPerPoint));
  const int x1 = std::min(image.width(), int(area.maxX() * kPixelsPerPoint) + 1);
  const int y0 = std::max(0, int(image.height() - area.maxY() * kPixelsPerPoint));
  const int y1 = std::min(image.height(), int(image.height() - area.minY() * kPixelsPerPoint) + 1);
  int darkest = 255;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  }
  return darkest;
}

TEST(LayoutDrawingTest, InkLandsWhereTheLayoutSays) {
  gfx::Pixmap pixmap(int(kPageWidth * kPixelsPerPoint), int(kPageHeight * kPixelsPerPoint));
  pixmap.fill(gfx::Rgba::white());
  std::vector<std::pair<Layout, gfx::Point>> placed;
  {
    gfx::Context context = gfx::Context::forPixmap(pixmap, kPixelsPerPoint);
    double baseline = kPageHeight - 36;
    for (const Line& line : kLines) {
      const Font font = fontOf(line);
      Layout layout(QString::fromStdU16String(line.text), font);
      const gfx::Point origin{20, baseline};
      layout.draw(context, origin, gfx::Rgba::black());
      placed.emplace_back(std::move(layout), origin);
      baseline -= font.pointSize() * 2.2;
    }
    context.finish();
  }
  const QImage image = pixmap.image();
  ASSERT_TRUE(image.save(QString::fromUtf8(RAVAVIDIR_TEST_TMP "/text-layout.png")));

  // Nothing is drawn outside the lines' ink (a pixel of antialiasing aside) ...
  QImage outside = image;
  for (const auto& [layout, origin] : placed) {
    ASSERT_TRUE(layout.inkBounds());
    const gfx::Rect ink = layout.inkBounds()->offsetBy(origin.x, origin.y).insetBy(-1, -1);
    for (int y = 0; y < outside.height(); ++y) {
      for (int x = 0; x < outside.width(); ++x) {
        const gfx::Point centre{(x + 0.5) / kPixelsPerPoint, kPageHeight - (y + 0.5) / kPixelsPerPoint};
        if (ink.contains(centre)) outside.setPixel(x, y, qRgb(255, 255, 255));
      }
    }
  }
  EXPECT_EQ(darkestIn(outside, {0, 0, kPageWidth, kPageHeight}), 255);

  // ... and every glyph with ink, fallback glyphs among them, leaves dark pixels inside its own box.
  int fallbackGlyphs = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const auto& [layout, origin] = placed[i];
    const Font requested = fontOf(kLines[i]);
    for (const Layout::Run& run : layout.runs()) {
      for (const gfx::Glyph& glyph : run.glyphs) {
        auto bounds = run.font.glyphBounds(text::GlyphId(glyph.gid));
        if (!bounds || bounds->width < 2 || bounds->height < 2) continue;
        const gfx::Rect box = bounds->offsetBy(origin.x + glyph.x, origin.y + glyph.y);
        EXPECT_LT(darkestIn(image, box), 128) << "line " << i << " glyph " << glyph.gid;
        fallbackGlyphs += !(run.font == requested);
      }
    }
  }
  EXPECT_GE(fallbackGlyphs, 6);  // script M, brackets, x and its accent, the face, bold A
}

}  // namespace
