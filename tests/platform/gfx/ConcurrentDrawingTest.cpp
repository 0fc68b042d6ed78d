/*
 * Draws four different pictures one at a time, then has four threads draw them again at once and
 * compares the bytes. The threads share one reader, one font and one display list, while each
 * picture has its own pixmap and context. Odd threads draw aliased and even ones smooth, so a
 * setting leaking between threads would show as a mismatch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "GfxFixtures.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/pdf/Reader.h"

using gfx::Antialiasing;
using gfx::Context;
using gfx::Pixmap;

namespace {

struct Scene {
  std::shared_ptr<pdf::Reader> reader;
  mupdf::FontRef font;
  mupdf::DisplayListRef list;  // recorded once, replayed by every thread
};

// One picture: a reader page, a shared display list and a glyph run, in the given antialiasing.
std::vector<std::uint8_t> drawScene(const Scene& scene, int pageIndex, Antialiasing antialiasing) {
  // Half of 612 x 792, matching the scale of 0.5 below.
  Pixmap pixmap(306, 396);
  {
    // The inner scope ends the context before the pixels are copied out.
    Context c = Context::forPixmap(pixmap, 0.5, antialiasing);
    pdf::drawPage(c, *scene.reader, pageIndex);
    c.drawDisplayList(scene.list);
    c.drawGlyphRun(gfxtest::glyphRun(scene.font, "Thread " + std::to_string(pageIndex), 30, 50, 400));
  }
  const std::uint8_t* p = pixmap.samples();
  return std::vector<std::uint8_t>(p, p + static_cast<size_t>(pixmap.stride()) * pixmap.height());
}

TEST(ConcurrentDrawingTest, FourThreadsDrawTheSameAsOne) {
  Scene scene;
  scene.reader = pdf::Reader::open(gfxtest::makePdf({
      {612, 792, {}, 0, "Zero", true}, {612, 792, {20, 20, 600, 780}, 90, "One"},
      {612, 792, {}, 180, "Two", true}, {612, 792, {}, 270, "Three"}}));
  ASSERT_TRUE(scene.reader);
  scene.font = gfxtest::loadFont(gfxtest::kDejaVuSans);
  {
    // The list is recorded through this context, whose scope closes before any picture replays it.
    Context c = Context::forDisplayList(scene.list, {0, 0, 612, 792});
    c.setFillColor({0, 0.5f, 0, 0.5f});
    c.fillPath(gfx::Path::ellipse({300, 300, 200, 100}));
  }

  // What each thread must produce, drawn here first, one picture at a time.
  std::vector<std::vector<std::uint8_t>> expected;
  for (int t = 0; t < 4; ++t)
    expected.push_back(drawScene(scene, t, t % 2 ? Antialiasing::aliased : Antialiasing::smooth));

  // Threads just count failures; the expectations run on the main thread after the joins.
  std::atomic<int> mismatches{0};
  std::atomic<int> pdfFailures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop changes it; the rest is captured by reference and outlives the
    // joined threads.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 8; ++round) {
        if (drawScene(scene, t, t % 2 ? Antialiasing::aliased : Antialiasing::smooth) != expected[t]) ++mismatches;
        gfx::PdfBuilder builder;
        Context& page = builder.beginPage(gfx::Rect{0, 0, 200, 100});
        page.drawGlyphRun(gfxtest::glyphRun(scene.font, "PDF " + std::to_string(t), 12, 10, 50));
        if (builder.finish().empty()) ++pdfFailures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(pdfFailures.load(), 0);
}

}  // namespace
