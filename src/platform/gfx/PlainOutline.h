#pragma once
// A glyph outline as plain arrays of steps and points, made once from its path: walked with no call per step,
// and holding just what MuPDF's walk of the path hands a walker that takes moves, lines, cubic curves and
// closes (other curves arrive as the cubic curves that walk makes of them). Used from inside MuPDF's device
// calls: C calls only.

#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

namespace gfx {

enum class PlainStep : std::uint8_t { move, line, curve, close };

// One block from fz_malloc, freed with dropPlainOutline.
struct PlainOutline {
  const PlainStep* steps;
  const fz_point* points;  // in the steps' order: one for a move or a line, three for a curve, none for a close
  int stepCount;
  int pointCount;
};

// Throws (MuPDF's way) when memory runs out.
PlainOutline* newPlainOutline(fz_context* ctx, const fz_path* path);
// Takes nullptr too.
void dropPlainOutline(fz_context* ctx, PlainOutline* outline);

// Calls walker.moveTo(p), lineTo(p), curveTo(p1, p2, p3) and close() for the outline's steps in order.
template <class Walker>
void walkPlainOutline(const PlainOutline& outline, Walker&& walker) {
  const fz_point* p = outline.points;
  for (const PlainStep* step = outline.steps; step < outline.steps + outline.stepCount; ++step) {
    switch (*step) {
      case PlainStep::move: walker.moveTo(*p++); break;
      case PlainStep::line: walker.lineTo(*p++); break;
      case PlainStep::curve:
        walker.curveTo(p[0], p[1], p[2]);
        p += 3;
        break;
      case PlainStep::close: walker.close(); break;
    }
  }
}

}  // namespace gfx
