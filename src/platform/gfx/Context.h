#pragma once
// One drawing API for every surface: pixel maps, new PDF pages, display-list recordings and bounds
// measurement, all over a MuPDF device.
// Floor gfx of the platform layer: uses core and mupdf only; text, pdf and ui build on it.
//
// User space is PDF-like: y up, origin at the bottom-left of the target, in points. The graphics state
// (transform, clip, colours, line style, alpha) is saved and restored as a stack; every save must be matched
// by a restore, and whatever is still saved when the context finishes is restored then.
//
// A context is used by one thread at a time. Errors from MuPDF come out as mupdf::Error.

#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/Affine.h"
#include "platform/gfx/AntialiasScope.h"
#include "platform/gfx/GlyphRun.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"

namespace gfx {

class Image;
class Pixmap;

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class FillRule { winding, evenOdd };

enum class Antialiasing {
  smooth,   // MuPDF's default antialiasing
  aliased,  // each pixel is in or out by its centre; glyphs are filled as outlines (no hinted bitmaps)
};

struct Dash {
  double phase = 0;
  std::vector<double> lengths;  // empty: solid
  friend bool operator==(const Dash&, const Dash&) = default;
};

class Context {
 public:
  // Draws into `pixmap`; the user space has its origin at the pixmap's bottom-left corner and
  // `pixelsPerPoint` pixels per point in both directions. The pixmap must outlive the context; an opaque one is
  // made fully opaque again when the context finishes.
  static Context forPixmap(Pixmap& pixmap, double pixelsPerPoint = 1, Antialiasing antialiasing = Antialiasing::smooth);
  // Records every drawing into a display list that can later be drawn into any context, on any thread;
  // the list is complete once the context has finished. `bounds` is the area the recording is meant to
  // cover, in this context's user space, which is the list's own space.
  static Context forDisplayList(mupdf::DisplayListRef& list, const Rect& bounds);
  // Collects the bounds of everything drawn (clips applied) into `bounds`, in user space; stays empty
  // (std::nullopt) when nothing was drawn.
  static Context forBounds(std::optional<Rect>& bounds);

  Context(Context&&) noexcept;
  Context& operator=(Context&&) noexcept;
  ~Context();  // finishes when finish() was not called, logging errors

  // Restores what is still saved and closes the device. Drawing afterwards is an error.
  void finish();

  // --- graphics state
  void save();
  void restore();
  void concat(const Affine& transform);
  void translate(double dx, double dy) { concat(Affine::translation(dx, dy)); }
  void scale(double sx, double sy) { concat(Affine::scale(sx, sy)); }
  void rotate(double radians) { concat(Affine::rotation(radians)); }
  // The current transform from user space to the target's default user space.
  Affine transform() const;

  void setFillColor(const Rgba& color);
  void setStrokeColor(const Rgba& color);
  void setAlpha(float alpha);  // multiplies every fill and stroke (0...1)
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setMiterLimit(double limit);
  void setLineDash(const Dash& dash);

  // Intersects the clip with a rectangle or a path, in user space.
  void clipToRect(const Rect& rect);
  void clip(const Path& path, FillRule rule = FillRule::winding);

  // --- drawing
  void fillRect(const Rect& rect);
  void strokeRect(const Rect& rect);
  void fillPath(const Path& path, FillRule rule = FillRule::winding);
  void strokePath(const Path& path);
  // The image's pixels stretched over `destination` (its first row at the top, y up).
  void drawImage(const Image& image, const Rect& destination);
  void drawGlyphRun(const GlyphRun& run);
  // A recorded list, mapped by `listToUser` into the current user space.
  void drawDisplayList(const mupdf::DisplayListRef& list, const Affine& listToUser = {});

  // --- for drawing code that calls MuPDF itself (page drawing)
  // Runs `draw(ctx, device, userToDevice)` inside mupdf::guarded with this target's antialiasing level.
  // `userToDevice` maps the current user space to the device's space. `draw` follows the rules of guarded
  // calls, and leaves the device balanced (clips popped, groups ended) when it returns.
  template <class F>
  void drawWithDevice(F&& draw) {
    fz_device* dev = device();
    const fz_matrix ctm = userToDevice();
    AntialiasScope aa(antialiasBits());
    mupdf::guarded([&](fz_context* ctx) { draw(ctx, dev, ctm); });
  }

  struct Impl;

 private:
  explicit Context(std::unique_ptr<Impl> impl);
  friend class PdfBuilder;
  fz_device* device() const;
  fz_matrix userToDevice() const;
  std::optional<int> antialiasBits() const;
  void finishLoggingErrors() noexcept;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
