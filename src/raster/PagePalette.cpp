/*
 * Finds out whether a page can be drawn with one-byte colours by running it once through a MuPDF
 * device that keeps no picture of the page. Each new opaque colour that reaches the device is
 * painted onto a one-sample probe in the bands' format, and the resulting RGBA bytes become a
 * palette entry. Content a palette cannot hold sets a refused flag that stays set, and
 * collectPagePalette then returns nothing. Later lookups compare the colour space, components and
 * colour parameters with the keys noted in that run.
 */
#include "raster/PagePalette.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/AntialiasScope.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"

// The collecting device's callbacks run inside MuPDF: C calls only, and nothing thrown out of them.

namespace raster::PageRasterizer {
namespace {

// MuPDF's rule that fills each sample whose centre is inside a shape, as the bands draw.
constexpr int kPixelCentreLevel = 9;
// Colour lookups per drawing call are linear: past this many distinct colour values the page is drawn in
// full colour.
constexpr std::size_t kMostKeys = 1024;

// super must stay the first member: MuPDF hands the callbacks an fz_device pointer, and paletteOf
// casts it back to the whole struct.
struct PaletteDevice {
  fz_device super;
  PagePalette* palette;
  bool refused;
  // A draw device over one sample in the bands' full-colour format: what it paints for a colour is what a
  // full-colour band holds for it.
  fz_device* probe;
  fz_pixmap* probeSample;
  fz_path* probeSquare;
  // Distinct colour values counted so far, which may exceed the number of palette entries since
  // several can paint the same sample.
  std::size_t keys;
};

PaletteDevice* paletteOf(fz_device* dev) { return reinterpret_cast<PaletteDevice*>(dev); }

void refuse(fz_device* dev) noexcept { paletteOf(dev)->refused = true; }

void noteColour(fz_context* ctx, fz_device* dev, fz_colorspace* cs, const float* color, float alpha,
                fz_color_params params) {
  PaletteDevice* p = paletteOf(dev);
  if (p->refused) return;
  // The alpha must be exactly 1, because the probe's sample stands for the colour on any
  // background only when the colour is opaque.
  if (alpha != 1 || !cs || !color || fz_colorspace_n(ctx, cs) > FZ_MAX_COLORS) {
    p->refused = true;
    return;
  }
  // Repeated colours stop here, so that the probe paints each distinct value once and keys counts
  // it once.
  if (p->palette->contains(cs, color, params)) return;
  // The 1024th distinct value is still accepted; the 1025th refuses the page.
  if (++p->keys > kMostKeys) {
    p->refused = true;
    return;
  }
  std::uint8_t* sample = fz_pixmap_samples(ctx, p->probeSample);
  // Back to opaque white, clearing what the previous colour left; the unit square then covers the
  // sample's centre and paints all of it.
  std::memset(sample, 255, 4);
  fz_fill_path(ctx, p->probe, p->probeSquare, 0, fz_identity, cs, color, alpha, params);
  if (!p->palette->add(cs, color, params, sample)) p->refused = true;
}

// Glyphs reach the bands as outline fills only where the font has outlines.
void noteFonts(fz_context* ctx, fz_device* dev, const fz_text* text) {
  // A Type 3 glyph is a small content stream, and a font without a FreeType face has no outlines
  // to take; one such span refuses the whole page.
  for (const fz_text_span* span = text->head; span; span = span->next)
    if (fz_font_t3_procs(ctx, span->font) || !fz_font_ft_face(ctx, span->font)) refuse(dev);
}

void paletteFillPath(fz_context* ctx, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params params) {
  noteColour(ctx, dev, cs, color, alpha, params);
}
void paletteStrokePath(fz_context* ctx, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix,
                       fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  noteColour(ctx, dev, cs, color, alpha, params);
}
void paletteFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params params) {
  noteFonts(ctx, dev, text);
  noteColour(ctx, dev, cs, color, alpha, params);
}
void paletteStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix,
                       fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  noteFonts(ctx, dev, text);
  noteColour(ctx, dev, cs, color, alpha, params);
}
void paletteClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_rect) {
  noteFonts(ctx, dev, text);
}
void paletteClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix,
                           fz_rect) {
  noteFonts(ctx, dev, text);
}
void paletteFillShade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) { refuse(dev); }
void paletteFillImage(fz_context*, fz_device* dev, fz_image*, fz_matrix, float, fz_color_params) { refuse(dev); }
void paletteFillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_colorspace*, const float*, float,
                          fz_color_params) {
  refuse(dev);
}
void paletteClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_rect) { refuse(dev); }
void paletteBeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params) {
  refuse(dev);
}
void paletteBeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int, float) { refuse(dev); }
int paletteBeginTile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
  refuse(dev);
  return 1;  // the cell's content is of no further interest
}
// The bands' draw device converts colours under the page's default colour spaces: so does the probe.
void paletteSetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
  fz_set_default_colorspaces(ctx, paletteOf(dev)->probe, cs);
}
// Passed on so that the probe paints under the same flags as a band's device.
void paletteRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
  fz_render_flags(ctx, paletteOf(dev)->probe, set, clear);
}

void paletteClose(fz_context* ctx, fz_device* dev) { fz_close_device(ctx, paletteOf(dev)->probe); }
// Also runs on a half-built device; the fz_drop functions accept null.
void paletteDrop(fz_context* ctx, fz_device* dev) {
  PaletteDevice* p = paletteOf(dev);
  fz_drop_device(ctx, p->probe);
  fz_drop_pixmap(ctx, p->probeSample);
  fz_drop_path(ctx, p->probeSquare);
}

// Clips and ignored text change no colour; clips of outlined glyphs are checked for their fonts.
fz_device* newPaletteDevice(fz_context* ctx, PagePalette* palette) {
  PaletteDevice* dev = fz_new_derived_device(ctx, PaletteDevice);
  dev->palette = palette;
  dev->refused = false;
  dev->keys = 0;
  dev->probe = nullptr;
  dev->probeSample = nullptr;
  dev->probeSquare = nullptr;
  // Set before anything in the fz_try can fail, with the pointers already null, so that the drop
  // in fz_catch frees exactly what was made.
  dev->super.drop_device = paletteDrop;
  fz_try(ctx) {
    dev->probeSample = fz_new_pixmap(ctx, fz_device_rgb(ctx), 1, 1, nullptr, 1);
    dev->probe = fz_new_draw_device(ctx, fz_identity, dev->probeSample);
    dev->probeSquare = fz_new_path(ctx);
    fz_rectto(ctx, dev->probeSquare, 0, 0, 1, 1);
  }
  fz_catch(ctx) {
    fz_drop_device(ctx, &dev->super);
    fz_rethrow(ctx);
  }
  // Callbacks not set here stay null and MuPDF skips them, which is how path clips and ignored
  // text pass unnoticed.
  dev->super.close_device = paletteClose;
  dev->super.fill_path = paletteFillPath;
  dev->super.stroke_path = paletteStrokePath;
  dev->super.fill_text = paletteFillText;
  dev->super.stroke_text = paletteStrokeText;
  dev->super.clip_text = paletteClipText;
  dev->super.clip_stroke_text = paletteClipStrokeText;
  dev->super.fill_shade = paletteFillShade;
  dev->super.fill_image = paletteFillImage;
  dev->super.fill_image_mask = paletteFillImageMask;
  dev->super.clip_image_mask = paletteClipImageMask;
  dev->super.begin_mask = paletteBeginMask;
  dev->super.begin_group = paletteBeginGroup;
  dev->super.begin_tile = paletteBeginTile;
  dev->super.set_default_colorspaces = paletteSetDefaultColorspaces;
  dev->super.render_flags = paletteRenderFlags;
  return &dev->super;
}

}  // namespace

PagePalette::Key PagePalette::keyOf(fz_colorspace* colorspace, const float* color, fz_color_params params) {
  Key key{colorspace, 0, {}, params};
  key.components = fz_colorspace_n(mupdf::context(), colorspace);
  std::copy_n(color, std::clamp(key.components, 0, int{FZ_MAX_COLORS}), key.color.begin());
  return key;
}

// Colour spaces are compared by pointer, not by content, so an equal space at another address
// makes a second key. The parameters count because the same components can convert differently
// under another rendering intent or black point setting.
bool PagePalette::same(const Key& a, const Key& b) {
  return a.colorspace == b.colorspace && a.components == b.components && a.params.ri == b.params.ri &&
         a.params.bp == b.params.bp && a.params.op == b.params.op && a.params.opm == b.params.opm &&
         std::equal(a.color.begin(), a.color.begin() + std::clamp(a.components, 0, int{FZ_MAX_COLORS}), b.color.begin());
}

std::optional<std::uint8_t> PagePalette::indexOf(fz_colorspace* colorspace, const float* color,
                                                 fz_color_params params) const {
  if (!colorspace || !color) return std::nullopt;
  const Key key = keyOf(colorspace, color, params);
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (same(keys_[i], key)) return indices_[i];
  return std::nullopt;
}

// Keys and samples are separate: colours that paint the same bytes share one index, so a key that
// paints white gets 0. On a fresh palette black matches nothing, goes to bytes 4 to 7 as index 1
// and raises size_ to 2.
bool PagePalette::add(fz_colorspace* colorspace, const float* color, fz_color_params params,
                      const std::uint8_t rgba[4]) {
  int index = 0;
  while (index < size_ && std::memcmp(&samples_[static_cast<std::size_t>(index) * 4], rgba, 4) != 0) ++index;
  if (index == size_) {
    // A 257th distinct sample fails before anything is stored, while a new key for a known sample
    // still fits.
    if (size_ == kMaxColours) return false;
    std::memcpy(&samples_[static_cast<std::size_t>(size_) * 4], rgba, 4);
    ++size_;
  }
  keys_.push_back(keyOf(colorspace, color, params));
  indices_.push_back(static_cast<std::uint8_t>(index));
  return true;
}

std::optional<PagePalette> collectPagePalette(const std::function<void(fz_device*)>& draw) {
  // Declared before the device, which keeps a pointer to it.
  PagePalette palette;
  gfx::AntialiasScope aliased(kPixelCentreLevel);
  mupdf::DeviceRef device =
      mupdf::DeviceRef::adopt(mupdf::guarded([&](fz_context* ctx) { return newPaletteDevice(ctx, &palette); }));
  draw(device.get());
  // Closing comes before the device is dropped and closes the probe as well.
  mupdf::guarded([&](fz_context* ctx) { fz_close_device(ctx, device.get()); });
  if (paletteOf(device.get())->refused) return std::nullopt;
  return palette;
}

}  // namespace raster::PageRasterizer
