#include "raster/InkAreas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/CoveragePlan.h"

// The device's callbacks run inside MuPDF: C calls only, and nothing thrown out of them.

namespace raster::PageRasterizer {
namespace {

// Samples added on every side of a bound: rasterisers round to sample centres, strokes are widened to at
// least one sample, images are scaled to whole samples.
constexpr double kMarginSamples = 2;
// A glyph outline may reach a little beyond its font's recorded box (synthetic bold, loose tables).
constexpr double kGlyphMarginEms = 0.02;
// Past this many bounds the whole image counts as ink: marking them all per band would cost more than it saves.
constexpr std::size_t kMostRects = 1 << 22;

struct InkDevice {
  fz_device super;
  std::vector<fz_irect>* rects;
  fz_irect image;  // output pixels the bands draw in
  bool whole;      // everything may hold ink
  int tileDepth;   // inside a tiling pattern, whose cells repeat over an area that is already marked whole
};

InkDevice* inkOf(fz_device* dev) { return reinterpret_cast<InkDevice*>(dev); }

void markWhole(InkDevice* ink) noexcept { ink->whole = true; }

// Notes `samples` (sample space) widened by `margin` samples.
void note(InkDevice* ink, fz_rect samples, double margin) noexcept {
  if (ink->whole || ink->tileDepth > 0) return;
  if (std::isnan(samples.x0) || std::isnan(samples.y0) || std::isnan(samples.x1) || std::isnan(samples.y1)) {
    markWhole(ink);
    return;
  }
  if (samples.x0 > samples.x1 || samples.y0 > samples.y1) return;  // draws nothing
  const double s = static_cast<double>(kSupersampling);
  const auto clamped = [](double value, int low, int high) {
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
  };
  const fz_irect pixels{clamped(std::floor((samples.x0 - margin) / s), ink->image.x0, ink->image.x1),
                        clamped(std::floor((samples.y0 - margin) / s), ink->image.y0, ink->image.y1),
                        clamped(std::ceil((samples.x1 + margin) / s), ink->image.x0, ink->image.x1),
                        clamped(std::ceil((samples.y1 + margin) / s), ink->image.y0, ink->image.y1)};
  if (pixels.x0 >= pixels.x1 || pixels.y0 >= pixels.y1) return;
  if (ink->rects->size() >= kMostRects) {
    markWhole(ink);
    return;
  }
  try {
    ink->rects->push_back(pixels);
  } catch (...) {
    markWhole(ink);
  }
}

// Each glyph's box, stroked when `stroke` is given. Type 3 glyphs are drawn by their own content, which
// need not keep to the box the font declares: they count as ink everywhere.
void noteText(fz_context* ctx, InkDevice* ink, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm) {
  for (const fz_text_span* span = text->head; span && !ink->whole; span = span->next) {
    if (fz_font_t3_procs(ctx, span->font)) {
      markWhole(ink);
      return;
    }
    const double glyphMargin = kMarginSamples + kGlyphMarginEms * fz_matrix_expansion(fz_concat(span->trm, ctm));
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.gid < 0) continue;
      const fz_matrix trm = gfx::glyphPlacement(*span, item);
      fz_rect box = fz_transform_rect(fz_bound_glyph(ctx, span->font, item.gid, trm), ctm);
      if (stroke) box = fz_adjust_rect_for_stroke(ctx, box, stroke, ctm);
      note(ink, box, glyphMargin);
    }
  }
}

void inkFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*, const float*,
                 float, fz_color_params) {
  note(inkOf(dev), fz_bound_path(ctx, path, nullptr, ctm), kMarginSamples);
}
void inkStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace*, const float*, float, fz_color_params) {
  note(inkOf(dev), fz_bound_path(ctx, path, stroke, ctm), kMarginSamples);
}
void inkFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
                 float, fz_color_params) {
  noteText(ctx, inkOf(dev), text, nullptr, ctm);
}
void inkStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace*, const float*, float, fz_color_params) {
  noteText(ctx, inkOf(dev), text, stroke, ctm);
}
void inkFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float, fz_color_params) {
  note(inkOf(dev), fz_bound_shade(ctx, shade, ctm), kMarginSamples);
}
void inkFillImage(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, float, fz_color_params) {
  note(inkOf(dev), fz_transform_rect(fz_unit_rect, ctm), kMarginSamples);
}
void inkFillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*, const float*, float,
                      fz_color_params) {
  note(inkOf(dev), fz_transform_rect(fz_unit_rect, ctm), kMarginSamples);
}
int inkBeginTile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
  InkDevice* ink = inkOf(dev);
  markWhole(ink);
  ++ink->tileDepth;
  return 0;  // the cell's content follows and is ignored
}
void inkEndTile(fz_context*, fz_device* dev) { --inkOf(dev)->tileDepth; }

// Clips, groups and masks only take ink away from what their content draws, and that content is noted.
fz_device* newInkDevice(fz_context* ctx, std::vector<fz_irect>* rects, fz_irect image) {
  InkDevice* dev = fz_new_derived_device(ctx, InkDevice);
  dev->rects = rects;
  dev->image = image;
  dev->whole = false;
  dev->tileDepth = 0;
  dev->super.fill_path = inkFillPath;
  dev->super.stroke_path = inkStrokePath;
  dev->super.fill_text = inkFillText;
  dev->super.stroke_text = inkStrokeText;
  dev->super.fill_shade = inkFillShade;
  dev->super.fill_image = inkFillImage;
  dev->super.fill_image_mask = inkFillImageMask;
  dev->super.begin_tile = inkBeginTile;
  dev->super.end_tile = inkEndTile;
  return &dev->super;
}

}  // namespace

InkAreas collectInkAreas(const std::function<void(fz_device*, const fz_rect& area)>& draw, const fz_irect& clip) {
  InkAreas ink;
  if (fz_is_empty_irect(clip)) return ink;
  // The pixels the clip's samples fall in.
  const auto pixelBelow = [](int sample) { return static_cast<int>(sample / kSupersampling); };
  const auto pixelAbove = [](int sample) { return static_cast<int>((sample + kSupersampling - 1) / kSupersampling); };
  const fz_irect image{pixelBelow(clip.x0), pixelBelow(clip.y0), pixelAbove(clip.x1), pixelAbove(clip.y1)};
  mupdf::DeviceRef device =
      mupdf::DeviceRef::adopt(mupdf::guarded([&](fz_context* ctx) { return newInkDevice(ctx, &ink.rects, image); }));
  draw(device.get(), fz_rect_from_irect(clip));
  mupdf::guarded([&](fz_context* ctx) { fz_close_device(ctx, device.get()); });
  if (reinterpret_cast<InkDevice*>(device.get())->whole) ink.rects.assign(1, image);
  return ink;
}

bool markInk(const InkAreas& ink, std::int64_t firstRow, std::int64_t endRow, std::int64_t width, std::uint8_t* mask) {
  // Overlapping bounds are marked again each time; past this many bytes the whole band is cheaper.
  const std::int64_t bandBytes = (endRow - firstRow) * width;
  std::int64_t marked = 0;
  bool any = false;
  for (const fz_irect& r : ink.rects) {
    const std::int64_t y0 = std::max<std::int64_t>(r.y0, firstRow), y1 = std::min<std::int64_t>(r.y1, endRow);
    if (y0 >= y1) continue;
    any = true;
    marked += (y1 - y0) * (r.x1 - r.x0);
    if (marked > 8 * bandBytes) {
      std::memset(mask, 1, static_cast<std::size_t>(bandBytes));
      return true;
    }
    for (std::int64_t y = y0; y < y1; ++y)
      std::memset(mask + (y - firstRow) * width + r.x0, 1, static_cast<std::size_t>(r.x1 - r.x0));
  }
  return any;
}

}  // namespace raster::PageRasterizer
