#include "raster/IndexedColourDevice.h"

#include <optional>

// The device's callbacks run inside MuPDF: C calls only, and nothing thrown out of them.

namespace raster::PageRasterizer {
namespace {

struct IndexedDevice {
  fz_device super;
  fz_device* target;
  const PagePalette* palette;
  bool* missed;
  bool direct;  // solid fills of lines may be written into `samples` while no clip is open
  CentreSampleTarget samples;
  int openClips;
  CentreSampleLines lines;  // the line fill in progress
  std::uint8_t linesIndex;  // and its index
  GlyphStamps* stamps;      // glyphs of line fills stamped from masks; none: all go as lines
};

IndexedDevice* indexedOf(fz_device* dev) { return reinterpret_cast<IndexedDevice*>(dev); }
fz_device* targetOf(fz_device* dev) { return indexedOf(dev)->target; }
void miss(fz_device* dev) noexcept { *indexedOf(dev)->missed = true; }

// The colour's index, or nothing when the palette cannot stand for it.
std::optional<std::uint8_t> paletteIndex(fz_device* dev, fz_colorspace* cs, const float* color, float alpha,
                                         fz_color_params params) {
  return alpha == 1 ? indexedOf(dev)->palette->indexOf(cs, color, params) : std::nullopt;
}

// The same, with the miss noted.
std::optional<std::uint8_t> indexOf(fz_device* dev, fz_colorspace* cs, const float* color, float alpha,
                                    fz_color_params params) {
  const std::optional<std::uint8_t> index = paletteIndex(dev, cs, color, alpha, params);
  if (!index) miss(dev);
  return index;
}

// The index's grey, or nothing (and the miss noted) when the palette cannot stand for the colour.
bool greyOf(fz_device* dev, fz_colorspace* cs, const float* color, float alpha, fz_color_params params, float* grey) {
  const std::optional<std::uint8_t> index = indexOf(dev, cs, color, alpha, params);
  if (index) *grey = indexGrey(*index);
  return index.has_value();
}

// A clip makes the target mask or narrow its fills: those go through it.
bool fillsDirectly(fz_device* dev) {
  const IndexedDevice* indexed = indexedOf(dev);
  return indexed->direct && indexed->openClips == 0;
}

void indexedFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                     fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  const std::optional<std::uint8_t> index = indexOf(dev, cs, color, alpha, params);
  if (!index) return;
  if (fillsDirectly(dev) && fillCentreSamples(ctx, path, evenOdd != 0, ctm, indexedOf(dev)->samples, *index)) return;
  const float grey = indexGrey(*index);
  fz_fill_path(ctx, targetOf(dev), path, evenOdd, ctm, fz_device_gray(ctx), &grey, 1, fz_default_color_params);
}
// A fill the colour of which the palette lacks goes as a path, to note the miss there.
bool beginLineFill(void* arg, fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                   fz_color_params params) {
  auto* dev = static_cast<fz_device*>(arg);
  const std::optional<std::uint8_t> index = paletteIndex(dev, cs, color, alpha, params);
  if (!index || !fillsDirectly(dev)) return false;
  IndexedDevice* indexed = indexedOf(dev);
  indexed->linesIndex = *index;
  indexed->lines.start(ctm, indexed->samples);
  if (indexed->stamps) indexed->stamps->beginFill();
  return true;
}
CentreSampleLines& linesOf(void* arg) { return indexedOf(static_cast<fz_device*>(arg))->lines; }
void takeLineSteps(void* arg, const gfx::LineStep* steps, int count) { linesOf(arg).take(steps, count); }
bool endLineFill(void* arg) { return linesOf(arg).paint(false, indexedOf(static_cast<fz_device*>(arg))->linesIndex); }
bool stampLineFillGlyph(void* arg, fz_context* ctx, fz_font* font, int gid, const fz_matrix& glyphToDevice) {
  IndexedDevice* indexed = indexedOf(static_cast<fz_device*>(arg));
  return indexed->stamps->stamp(ctx, font, gid, glyphToDevice, indexed->samples, indexed->linesIndex);
}

void indexedStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  float grey;
  if (greyOf(dev, cs, color, alpha, params, &grey))
    fz_stroke_path(ctx, targetOf(dev), path, stroke, ctm, fz_device_gray(ctx), &grey, 1, fz_default_color_params);
}
void indexedClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                     fz_rect scissor) {
  ++indexedOf(dev)->openClips;
  fz_clip_path(ctx, targetOf(dev), path, evenOdd, ctm, scissor);
}
void indexedClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                           fz_matrix ctm, fz_rect scissor) {
  ++indexedOf(dev)->openClips;
  fz_clip_stroke_path(ctx, targetOf(dev), path, stroke, ctm, scissor);
}
void indexedPopClip(fz_context* ctx, fz_device* dev) {
  --indexedOf(dev)->openClips;
  fz_pop_clip(ctx, targetOf(dev));
}
void indexedRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
  fz_render_flags(ctx, targetOf(dev), set, clear);
}

// Text reaches this device only when it was not outlined; the rest paints what an index cannot hold. What
// is drawn after a miss is thrown away, so the clips among them need not open a clip for their pops.
void missedText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix, fz_colorspace*,
                const float*, float, fz_color_params) {
  miss(dev);
}
void missedFillText(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_colorspace*, const float*, float,
                    fz_color_params) {
  miss(dev);
}
void missedClipText(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_rect) { miss(dev); }
void missedClipStrokeText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix, fz_rect) {
  miss(dev);
}
void missedFillShade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) { miss(dev); }
void missedFillImage(fz_context*, fz_device* dev, fz_image*, fz_matrix, float, fz_color_params) { miss(dev); }
void missedFillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_colorspace*, const float*, float,
                         fz_color_params) {
  miss(dev);
}
void missedClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_rect) { miss(dev); }
void missedBeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params) {
  miss(dev);
}
void missedBeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int, float) { miss(dev); }
int missedBeginTile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
  miss(dev);
  return 1;  // skip the cell's content
}

void indexedClose(fz_context* ctx, fz_device* dev) { fz_close_device(ctx, targetOf(dev)); }
void indexedDrop(fz_context* ctx, fz_device* dev) { fz_drop_device(ctx, targetOf(dev)); }

}  // namespace

float indexGrey(std::uint8_t index) {
  // The draw device truncates grey x 255 to a byte: the middle of the index's step lands on it.
  return (static_cast<float>(index) + 0.5f) / 255;
}

fz_device* newIndexedColourDevice(fz_context* ctx, fz_device* target, const PagePalette& palette, bool* missed,
                                  const CentreSampleTarget& samples, GlyphStamps* stamps) {
  fz_device* device = newIndexedColourDevice(ctx, target, palette, missed);
  IndexedDevice* indexed = indexedOf(device);
  indexed->direct = true;
  indexed->samples = samples;
  indexed->stamps = stamps;
  return device;
}

gfx::LineFill directLineFill(fz_device* indexedDevice) {
  gfx::LineFill fill;
  if (!indexedOf(indexedDevice)->direct) return fill;
  fill.begin = beginLineFill;
  fill.take = takeLineSteps;
  fill.end = endLineFill;
  fill.arg = indexedDevice;
  if (indexedOf(indexedDevice)->stamps) fill.stamp = stampLineFillGlyph;
  return fill;
}

fz_device* newIndexedColourDevice(fz_context* ctx, fz_device* target, const PagePalette& palette, bool* missed) {
  IndexedDevice* dev = fz_new_derived_device(ctx, IndexedDevice);
  dev->target = fz_keep_device(ctx, target);
  dev->palette = &palette;
  dev->missed = missed;
  dev->super.hints = target->hints;
  dev->super.flags = target->flags;
  dev->super.close_device = indexedClose;
  dev->super.drop_device = indexedDrop;
  dev->super.fill_path = indexedFillPath;
  dev->super.stroke_path = indexedStrokePath;
  dev->super.clip_path = indexedClipPath;
  dev->super.clip_stroke_path = indexedClipStrokePath;
  dev->super.pop_clip = indexedPopClip;
  dev->super.render_flags = indexedRenderFlags;
  dev->super.fill_text = missedFillText;
  dev->super.stroke_text = missedText;
  dev->super.clip_text = missedClipText;
  dev->super.clip_stroke_text = missedClipStrokeText;
  dev->super.fill_shade = missedFillShade;
  dev->super.fill_image = missedFillImage;
  dev->super.fill_image_mask = missedFillImageMask;
  dev->super.clip_image_mask = missedClipImageMask;
  dev->super.begin_mask = missedBeginMask;
  dev->super.begin_group = missedBeginGroup;
  dev->super.begin_tile = missedBeginTile;
  return &dev->super;
}

}  // namespace raster::PageRasterizer
