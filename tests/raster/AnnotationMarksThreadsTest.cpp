// Background renders draw a snapshot's annotation marks, replays and name operations while the main thread
// edits the very annotations they were recorded from: nothing they draw may read the live annotations.
// Meant to run under the thread sanitizer as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "forms/FontDocumentScope.h"
#include "forms/NamePainting.h"
#include "forms/ReplayDrawing.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "raster/AnnotatedPageFixture.h"
#include "raster/CoverageFixtures.h"
#include "raster/PageRasterizer.h"
#include "raster/SnapshotAnnotations.h"

namespace {

using rastertest::ExtraAnnotation;

// What a band draws over the page, into a pixmap of the page at one pixel a point.
std::vector<std::uint8_t> drawOverPage(const raster::RasterPageSnapshot& snapshot) {
  gfx::Pixmap pixmap(300, 300);
  pixmap.fill(gfx::Rgba::white());
  {
    forms::DocumentFont::FontDocumentScope scope(snapshot.document->fontOwner);
    gfx::Context context = gfx::Context::forPixmap(pixmap);
    for (const auto& mark : snapshot.annotationMarks) context.drawDisplayList(mark.appearance);
    for (const auto& replay : snapshot.replays) forms::AppearanceReplay::draw(replay.placement, context, replay.bounds);
    for (const auto& op : snapshot.ops) forms::drawNameOp(op, context);
    context.finish();
  }
  return {pixmap.samples(), pixmap.samples() + pixmap.stride() * pixmap.height()};
}

TEST(AnnotationMarksThreadsTest, TwoRendersWhileTheMainThreadEditsTheAnnotations) {
  const std::vector<ExtraAnnotation> extras = {
      {"Square", {200, 100, 50, 40}, ""},
      {"Square", {200, 200, 60, 30}, "", {0, 0, 1, 1}},
      {"FreeText", {20, 100, 80, 30}, "/NM (note)", {0, 0.6f, 0, 1}},
  };
  auto opened = rastertest::openAnnotatedPage(extras);
  raster::RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::annotatedPagePdf(extras), true);
  const std::vector ops{rastertest::nameOp(rastertest::kPlainWidget, "Bob"),
                        rastertest::nameOp({150, 250, 120, 20}, "Ewa Łódź")};
  raster::collectAnnotations(snapshot, *opened.page, ops, pdf::Box::crop);
  ASSERT_EQ(snapshot.replays.size(), 1u);
  ASSERT_EQ(snapshot.annotationMarks.size(), 3u);  // the plain widget is left to its operation
  ASSERT_EQ(snapshot.ops.size(), 2u);
  const std::vector<std::uint8_t> expected = drawOverPage(snapshot);

  raster::PageRasterizer::RenderRequest request;
  request.dpi = 144;
  std::atomic<int> running{2};
  std::atomic<int> failures{0};
  std::vector<std::thread> renders;
  for (int worker = 0; worker < 2; ++worker) {
    renders.emplace_back([&, worker] {
      raster::PageRasterizer::RenderTuning tuning;
      tuning.workers = worker + 1;
      for (int round = 0; round < 3; ++round) {
        raster::CancelFlag cancel;
        if (!raster::PageRasterizer::render(snapshot, request, cancel, tuning)) ++failures;
        if (drawOverPage(snapshot) != expected) ++failures;
      }
      --running;
    });
  }
  // Moves, recolours, deletes and puts back, and records new snapshots meanwhile, until both renders end.
  int edits = 0;
  while (running > 0) {
    for (const auto& annotation : opened.page->annotations().all()) {
      if (pdf::isWidget(*annotation)) continue;
      const gfx::Rect bounds = annotation->bounds();
      annotation->setBounds({bounds.x + (edits % 2 ? -3 : 3), bounds.y, bounds.width, bounds.height});
      annotation->setColor(gfx::Rgba{float(edits % 3) / 2, 0.5f, 0, 1});
    }
    const auto all = opened.page->annotations().all();
    const auto victim = all.back();
    opened.page->annotations().remove(victim);
    raster::RasterPageSnapshot again;
    raster::collectAnnotations(again, *opened.page, ops, pdf::Box::crop);
    opened.page->annotations().add(victim);
    ++edits;
  }
  for (std::thread& t : renders) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_GT(edits, 0);
}

}  // namespace
