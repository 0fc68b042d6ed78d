/*
 * Records one page's contents with its crop box, works out which samples a band may touch, and
 * plays the recording into a band's device. Recording can be cancelled through a cookie;
 * afterwards the page is only read, so bands share it.
 */
#include "raster/BandPage.h"

#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Reader.h"
#include "raster/BandTarget.h"

namespace raster::PageRasterizer {
namespace {
// Content just outside the render rectangle is still drawn, so strokes on its edge keep both halves.
constexpr double kClipMargin = 8;
}  // namespace

bool hasPage(const pdf::Reader& document, std::int64_t pageNumber) {
  return pageNumber >= 1 && pageNumber <= document.pageCount();
}

std::optional<BandPage> recordBandPage(const pdf::Reader& document, std::int64_t pageNumber,
                                       const CancelFlag* cancel) {
  // The range check comes before the narrowing to int and the change to a 0-based index.
  if (!hasPage(document, pageNumber)) return std::nullopt;
  const int index = static_cast<int>(pageNumber - 1);
  const std::optional<gfx::Rect> crop = document.pageBox(index, pdf::Box::crop);
  if (!crop) return std::nullopt;
  fz_cookie cookie{};
  // Declared after the cookie so that it is destroyed first: the flag must drop its pointer before
  // the cookie goes.
  std::optional<CancelFlag::CookieLink> cancelStopsRecording;
  if (cancel) cancelStopsRecording.emplace(*cancel, cookie);
  BandPage page{document.recordContents(index, &cookie), *crop, {}};
  // A recording stopped by a cancel may be cut short, so the flag is asked again and such a page
  // is not handed out.
  if (!page.contents || (cancel && cancel->isCancelled())) return std::nullopt;
  return page;
}

fz_irect bandPageClip(const BandPage& page, const gfx::Rect& rect, const fz_matrix& userToSamples,
                      const fz_rect& samples) {
  // The negative inset widens, and the crop box limits the result: x 100 to 200 becomes 92 to 208,
  // and with a crop box ending at 205 it becomes 92 to 205.
  const std::optional<gfx::Rect> clip = rect.insetBy(-kClipMargin, -kClipMargin).intersection(page.cropBox);
  if (!clip) return fz_empty_irect;
  const fz_rect inside = fz_intersect_rect(fz_transform_rect(gfx::toFz(*clip), userToSamples), samples);
  if (fz_is_empty_rect(inside)) return fz_empty_irect;
  const fz_irect window = samplesWithCentresIn(inside);
  return fz_is_empty_irect(window) ? fz_empty_irect : window;
}

void drawBandPage(fz_device* device, const fz_matrix& userToSamples, const fz_rect& bandSamples, const BandPage& page,
                  fz_cookie* cookie) {
  mupdf::guarded([&](fz_context* ctx) {
    fz_run_display_list(ctx, page.contents.get(), device, userToSamples, bandSamples, cookie);
  });
}

}  // namespace raster::PageRasterizer
