#include "raster/BandPage.h"

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Reader.h"

namespace raster::PageRasterizer {
namespace {
// Content just outside the render rectangle is still drawn, so strokes on its edge keep both halves.
constexpr double kClipMargin = 8;
}  // namespace

bool hasPage(const pdf::Reader& document, std::int64_t pageNumber) {
  return pageNumber >= 1 && pageNumber <= document.pageCount();
}

std::optional<BandPage> recordBandPage(const pdf::Reader& document, std::int64_t pageNumber) {
  if (!hasPage(document, pageNumber)) return std::nullopt;
  const int index = static_cast<int>(pageNumber - 1);
  const std::optional<gfx::Rect> crop = document.pageBox(index, pdf::Box::crop);
  if (!crop) return std::nullopt;
  BandPage page{document.recordContents(index), *crop};
  if (!page.contents) return std::nullopt;
  return page;
}

void drawBandPage(fz_device* device, const fz_matrix& userToSamples, const fz_rect& bandSamples, const BandPage& page,
                  const gfx::Rect& rect) {
  const std::optional<gfx::Rect> clip = rect.insetBy(-kClipMargin, -kClipMargin).intersection(page.cropBox);
  if (!clip) return;
  mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_path* p = fz_new_path(ctx);
    return p;
  }));
  mupdf::guarded([&](fz_context* ctx) {
    fz_rectto(ctx, path.get(), static_cast<float>(clip->minX()), static_cast<float>(clip->minY()),
              static_cast<float>(clip->maxX()), static_cast<float>(clip->maxY()));
    fz_clip_path(ctx, device, path.get(), 0, userToSamples, bandSamples);
  });
  // The clip is popped even when the content fails, so the device stays balanced.
  const auto popClip = [&] { mupdf::guarded([&](fz_context* ctx) { fz_pop_clip(ctx, device); }); };
  try {
    mupdf::guarded([&](fz_context* ctx) {
      fz_run_display_list(ctx, page.contents.get(), device, userToSamples, bandSamples, nullptr);
    });
  } catch (...) {
    popClip();
    throw;
  }
  popClip();
}

}  // namespace raster::PageRasterizer
