/*
 * Forwards drawing to a MuPDF device while keeping transform, colours, line style and alpha in its
 * own state stack. A factory sets up the device, and for pixmaps the base matrix and antialiasing
 * level too; a drawing call then fetches the device, converts its arguments to MuPDF objects and
 * combines the state's transform with the base. Clips are the one part of the state that also
 * lives in the device, so clipDepth counts them and restore and finish pop the surplus. The target
 * is complete only after finish, which closes the device and writes back measured bounds or full
 * alpha.
 */
#include "platform/gfx/Context.h"

#include <cmath>
#include <stdexcept>

#include "platform/gfx/AntialiasScope.h"
#include "platform/gfx/ContextImpl.h"
#include "platform/gfx/GfxLog.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Pixmap.h"
#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Guard.h"

namespace gfx {

namespace {

using StrokeStateRef = mupdf::Ref<fz_stroke_state, fz_drop_stroke_state, fz_keep_stroke_state>;

// Through AntialiasScope, 8 applies to shapes and text alike, while the 9 below applies to shapes
// and sets text to 0.
constexpr int kSmoothBits = 8;
// MuPDF's rasteriser level that sets a pixel when its centre is inside.
constexpr int kPixelCentreBits = 9;

struct FzColor {
  float rgb[3];
  float alpha;
};

// Clamps each component to 0...1 and turns NaN and infinities into 0. The two alphas are clamped
// before they are multiplied: 0.5 under a global 0.5 gives 0.25, and 1.5 under 0.5 gives 0.5.
FzColor toFzColor(const Rgba& color, float globalAlpha) {
  auto unit = [](float v) { return std::isfinite(v) ? std::fmin(1.0f, std::fmax(0.0f, v)) : 0.0f; };
  return {{unit(color.r), unit(color.g), unit(color.b)}, unit(color.a) * unit(globalAlpha)};
}

// MuPDF raises errors with longjmp, which skips destructors, so the raw pointer leaves the guarded
// call before a C++ handle adopts it.
mupdf::PathRef makePath(const Path& path) {
  return mupdf::PathRef::adopt(mupdf::guarded([&](fz_context* ctx) { return newFzPath(ctx, path); }));
}

}  // namespace

// --- targets

Context::Context(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Leaves the source with a null impl_, which finish, its logging wrapper and device() all check
// for.
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&& other) noexcept {
  if (this != &other) {
    // The old target has to be finished first, because replacing impl_ would drop its device with
    // clips still open and nothing written back.
    finishLoggingErrors();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

Context::~Context() { finishLoggingErrors(); }

// For the destructor and move assignment, which must not throw. A finish that failed earlier is
// not tried again, since it sets its flag before doing any work.
void Context::finishLoggingErrors() noexcept {
  if (!impl_ || impl_->finished) return;
  try {
    finish();
  } catch (const std::exception& e) {
    qCWarning(lcGfx) << "drawing could not be finished:" << e.what();
  }
}

Context Context::forPixmap(Pixmap& pixmap, double pixelsPerPoint, Antialiasing antialiasing) {
  // The negated comparison also rejects NaN, which fails every ordering test; infinity needs the
  // second check.
  if (!(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint))
    throw std::invalid_argument("pixels per point must be positive");
  auto impl = std::make_unique<Impl>();
  // With 2 pixels per point and a pixmap 200 pixels high, the user point (10, 20) maps to (20,
  // 160): 2 * 10, and 200 - 2 * 20.
  const float s = static_cast<float>(pixelsPerPoint);
  // y up in points -> y down in pixels, origin at the bottom-left pixel corner.
  impl->base = {s, 0, 0, -s, 0, static_cast<float>(pixmap.height())};
  const bool aliased = antialiasing == Antialiasing::aliased;
  impl->antialiasBits = aliased ? kPixelCentreBits : kSmoothBits;
  // The draw device picks its rasteriser from the thread's level when it is made.
  AntialiasScope aa(impl->antialiasBits);
  // The device gets the identity because userToDevice() already includes the base matrix; passing
  // it here too would apply it twice.
  mupdf::DeviceRef draw = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_draw_device(ctx, fz_identity, pixmap.get()); }));
  if (aliased) {
    RelayOptions options;
    options.text = RelayOptions::Text::outline;
    // The whole pixmap in device pixels, not in points.
    options.cull = {0, 0, static_cast<float>(pixmap.width()), static_cast<float>(pixmap.height())};
    impl->device = mupdf::DeviceRef::adopt(
        mupdf::guarded([&](fz_context* ctx) { return newRelayDevice(ctx, draw.get(), options); }));
  } else {
    impl->device = std::move(draw);
  }
  if (pixmap.isOpaque()) impl->opaqueTarget = pixmap;
  return Context(std::move(impl));
}

// The base stays the identity, so the list is recorded in user space with y up. No antialiasing
// level is set, since that matters only when the list is drawn into a raster target.
Context Context::forDisplayList(mupdf::DisplayListRef& list, const Rect& bounds) {
  auto impl = std::make_unique<Impl>();
  const fz_rect area = toFz(bounds);
  list = mupdf::DisplayListRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_display_list(ctx, area); }));
  impl->device = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_list_device(ctx, list.get()); }));
  return Context(std::move(impl));
}

Context Context::forBounds(std::optional<Rect>& bounds) {
  auto impl = std::make_unique<Impl>();
  bounds.reset();
  // Written only by finish(), so the caller's optional must stay at this address until then.
  impl->boundsOut = &bounds;
  // The device accumulates through this pointer. It points into the heap-allocated Impl, so moving
  // the Context does not invalidate it.
  fz_rect* collected = &impl->collected;
  impl->device = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_bbox_device(ctx, collected); }));
  return Context(std::move(impl));
}

void Context::finish() {
  if (!impl_ || impl_->finished) return;
  // Set before the work, so that a failure below is not repeated by the destructor and later
  // drawing is refused.
  impl_->finished = true;
  Impl& d = *impl_;
  fz_device* dev = d.device.get();
  // The depth is a running total that save copies along, so it covers the clips of every level
  // still saved.
  const int openClips = d.state.clipDepth;
  try {
    AntialiasScope aa(d.antialiasBits);
    mupdf::guarded([&](fz_context* ctx) {
      for (int i = 0; i < openClips; ++i) fz_pop_clip(ctx, dev);
      fz_close_device(ctx, dev);
    });
  } catch (...) {
    // An opaque pixmap gets its full alpha back even when closing fails, before the error goes on
    // to the caller.
    if (d.opaqueTarget) d.opaqueTarget->restoreFullAlpha();
    throw;
  }
  if (d.opaqueTarget) d.opaqueTarget->restoreFullAlpha();
  d.device.reset();
  d.saved.clear();
  d.state.clipDepth = 0;
  // When nothing was collected, the caller's optional keeps the empty value forBounds gave it.
  if (d.boundsOut && !fz_is_empty_rect(d.collected)) *d.boundsOut = fromFz(d.collected);
}

// --- graphics state

void Context::save() { impl_->saved.push_back(impl_->state); }

void Context::restore() {
  Impl& d = *impl_;
  if (d.saved.empty()) {
    qCWarning(lcGfx) << "restore without a matching save";
    return;
  }
  // Saved at depth 1 and now at depth 3 means two clips to pop.
  const int pops = d.state.clipDepth - d.saved.back().clipDepth;
  d.state = d.saved.back();
  d.saved.pop_back();
  // Saved states can outlast finish() only when it threw; the device must not be popped again
  // then.
  if (pops <= 0 || d.finished) return;
  fz_device* dev = d.device.get();
  AntialiasScope aa(d.antialiasBits);
  mupdf::guarded([&](fz_context* ctx) {
    for (int i = 0; i < pops; ++i) fz_pop_clip(ctx, dev);
  });
}

void Context::concat(const Affine& transform) { impl_->state.transform = transform.concatenating(impl_->state.transform); }
Affine Context::transform() const { return impl_->state.transform; }

void Context::setFillColor(const Rgba& color) { impl_->state.fill = color; }
void Context::setStrokeColor(const Rgba& color) { impl_->state.stroke = color; }
// Stored as given; toFzColor clamps it when something is drawn.
void Context::setAlpha(float alpha) { impl_->state.alpha = alpha; }
// fmax returns its other operand for NaN, so NaN and negative widths both become 0.
void Context::setLineWidth(double width) { impl_->state.strokeStyle.lineWidth = std::fmax(0.0, width); }
void Context::setLineCap(LineCap cap) { impl_->state.strokeStyle.cap = cap; }
void Context::setLineJoin(LineJoin join) { impl_->state.strokeStyle.join = join; }
void Context::setMiterLimit(double limit) { impl_->state.strokeStyle.miterLimit = limit; }

void Context::setLineDash(const Dash& dash) {
  // A pattern with a negative length or no length at all draws solid lines.
  double total = 0;
  bool valid = true;
  for (double length : dash.lengths) {
    if (!(length >= 0) || !std::isfinite(length)) valid = false;
    total += length;
  }
  // Single zeros are allowed: {0, 4} is kept, while {0, 0} has no length and becomes solid.
  impl_->state.strokeStyle.dash = valid && total > 0 ? dash : Dash{};
}

// The gate that makes drawing into a finished or moved-from context an error. The pointer is
// borrowed and lasts until finish() drops the device.
fz_device* Context::device() const {
  if (!impl_ || impl_->finished) throw std::logic_error("drawing into a finished context");
  return impl_->device.get();
}

// fz_concat applies its left matrix first: user space to the target's default space, then the base
// to device space.
fz_matrix Context::userToDevice() const { return fz_concat(toFz(impl_->state.transform), impl_->base); }

// --- clipping

void Context::clipToRect(const Rect& rect) { clip(Path::rect(rect.standardized()), FillRule::winding); }

// Unlike fillPath, an empty path is not skipped: a clip without area has to hide what follows.
void Context::clip(const Path& path, FillRule rule) {
  fz_device* dev = device();
  mupdf::PathRef p = makePath(path);
  const fz_matrix ctm = userToDevice();
  const int evenOdd = rule == FillRule::evenOdd;
  AntialiasScope aa(impl_->antialiasBits);
  mupdf::guarded([&](fz_context* ctx) { fz_clip_path(ctx, dev, p.get(), evenOdd, ctm, fz_infinite_rect); });
  // Counted only after the push succeeded, so restore and finish do not pop a clip that failed.
  ++impl_->state.clipDepth;
}

// --- drawing

void Context::fillRect(const Rect& rect) { fillPath(Path::rect(rect.standardized()), FillRule::winding); }
void Context::strokeRect(const Rect& rect) { strokePath(Path::rect(rect.standardized())); }

void Context::fillPath(const Path& path, FillRule rule) {
  if (path.isEmpty()) return;
  fz_device* dev = device();
  mupdf::PathRef p = makePath(path);
  const fz_matrix ctm = userToDevice();
  const FzColor color = toFzColor(impl_->state.fill, impl_->state.alpha);
  const int evenOdd = rule == FillRule::evenOdd;
  AntialiasScope aa(impl_->antialiasBits);
  mupdf::guarded([&](fz_context* ctx) {
    fz_fill_path(ctx, dev, p.get(), evenOdd, ctm, fz_device_rgb(ctx), color.rgb, color.alpha, fz_default_color_params);
  });
}

void Context::strokePath(const Path& path) {
  if (path.isEmpty()) return;
  fz_device* dev = device();
  mupdf::PathRef p = makePath(path);
  const StrokeStyle style = impl_->state.strokeStyle;
  StrokeStateRef stroke =
      StrokeStateRef::adopt(mupdf::guarded([&](fz_context* ctx) { return newFzStrokeState(ctx, style); }));
  // Path and line width are both in user space and both scaled by this matrix: a width of 2 at 2
  // pixels per point covers 4 pixels.
  const fz_matrix ctm = userToDevice();
  const FzColor color = toFzColor(impl_->state.stroke, impl_->state.alpha);
  AntialiasScope aa(impl_->antialiasBits);
  mupdf::guarded([&](fz_context* ctx) {
    fz_stroke_path(ctx, dev, p.get(), stroke.get(), ctm, fz_device_rgb(ctx), color.rgb, color.alpha,
                   fz_default_color_params);
  });
}

void Context::drawImage(const Image& image, const Rect& destination) {
  const Rect r = destination.standardized();
  if (r.isEmpty()) return;
  fz_device* dev = device();
  // MuPDF puts an image's first row at y = 0 of its unit square; here that row goes to the top edge.
  const Affine unitToUser{r.width, 0, 0, -r.height, r.x, r.y + r.height};
  // For a destination at (10, 20) sized 100 by 50, the unit corner (0, 0) goes to (10, 70), the
  // top left, and (1, 1) to (110, 20).
  const fz_matrix ctm = fz_concat(toFz(unitToUser), userToDevice());
  // Only the clamped state alpha is wanted here; the colour is discarded.
  const float alpha = toFzColor(Rgba::black(), impl_->state.alpha).alpha;
  fz_image* img = image.get();
  AntialiasScope aa(impl_->antialiasBits);
  mupdf::guarded([&](fz_context* ctx) { fz_fill_image(ctx, dev, img, ctm, alpha, fz_default_color_params); });
}

void Context::drawGlyphRun(const GlyphRun& run) {
  if (run.glyphs.empty() || !run.font) return;
  fz_device* dev = device();
  mupdf::TextRef text = mupdf::TextRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_text(ctx); }));
  const fz_matrix runToUser = toFz(run.transform);
  const float size = run.size;
  fz_font* font = run.font.get();
  const std::vector<Glyph>& glyphs = run.glyphs;
  mupdf::guarded([&](fz_context* ctx) {
    for (const Glyph& g : glyphs) {
      // Scales the glyph from em units, moves it to its place, then applies the run's transform.
      // At size 12 and position (30, 5), the em point (0.5, 0) becomes (36, 5) before that
      // transform. The current transform is left out because the device call applies it.
      const fz_matrix trm = fz_concat(fz_matrix{size, 0, 0, size, static_cast<float>(g.x), static_cast<float>(g.y)}, runToUser);
      fz_show_glyph(ctx, text.get(), font, trm, g.gid, g.unicode, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    }
  });
  const fz_matrix ctm = userToDevice();
  // The colour comes from the run, not from the state's fill colour; the state's alpha still
  // applies.
  const FzColor color = toFzColor(run.color, impl_->state.alpha);
  const bool invisible = run.mode == GlyphRun::Mode::invisible;
  AntialiasScope aa(impl_->antialiasBits);
  mupdf::guarded([&](fz_context* ctx) {
    // Ignored text paints nothing but still reaches the device, so a recording keeps it.
    if (invisible)
      fz_ignore_text(ctx, dev, text.get(), ctm);
    else
      fz_fill_text(ctx, dev, text.get(), ctm, fz_device_rgb(ctx), color.rgb, color.alpha, fz_default_color_params);
  });
}

// The list replays with its recorded colours and alpha. Of this context's state, only the
// transform and the clips already pushed affect it.
void Context::drawDisplayList(const mupdf::DisplayListRef& list, const Affine& listToUser) {
  if (!list) return;
  fz_device* dev = device();
  const fz_matrix ctm = fz_concat(toFz(listToUser), userToDevice());
  fz_display_list* l = list.get();
  AntialiasScope aa(impl_->antialiasBits);
  mupdf::guarded([&](fz_context* ctx) { fz_run_display_list(ctx, l, dev, ctm, fz_infinite_rect, nullptr); });
}

// Empty for recording and bounds targets, which makes AntialiasScope do nothing.
std::optional<int> Context::antialiasBits() const { return impl_->antialiasBits; }

}  // namespace gfx
