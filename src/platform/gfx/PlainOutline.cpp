/*
 * Packs a MuPDF path into one heap block by walking it twice through the same callbacks. The first
 * walk finds the sizes; the second fills the arrays, with the running counts as write positions.
 * Both walks must report the same steps, since writes are not checked against the block's size.
 */
#include "platform/gfx/PlainOutline.h"

#include <initializer_list>
#include <new>

namespace gfx {

namespace {

// Counts the steps and points of a walk, then (with room) records them.
struct Recording {
  PlainStep* steps = nullptr;
  fz_point* points = nullptr;
  int stepCount = 0;
  int pointCount = 0;

  // With null arrays this only counts, so both walks advance the counters alike.
  void add(PlainStep step, std::initializer_list<fz_point> at) {
    if (steps) steps[stepCount] = step;
    ++stepCount;
    for (const fz_point& p : at) {
      if (points) points[pointCount] = p;
      ++pointCount;
    }
  }
};

Recording& recordingOf(void* arg) { return *static_cast<Recording*>(arg); }

void recordMove(fz_context*, void* arg, float x, float y) { recordingOf(arg).add(PlainStep::move, {{x, y}}); }
void recordLine(fz_context*, void* arg, float x, float y) { recordingOf(arg).add(PlainStep::line, {{x, y}}); }
void recordCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  recordingOf(arg).add(PlainStep::curve, {{x1, y1}, {x2, y2}, {x3, y3}});
}
void recordClose(fz_context*, void* arg) { recordingOf(arg).add(PlainStep::close, {}); }

const fz_path_walker kRecordWalker = {recordMove, recordLine, recordCurve, recordClose,
                                      nullptr,    nullptr,    nullptr,     nullptr};

}  // namespace

PlainOutline* newPlainOutline(fz_context* ctx, const fz_path* path) {
  Recording counted;
  fz_walk_path(ctx, path, &kRecordWalker, &counted);
  // The header, then the points (their alignment is the header's), then the steps.
  const size_t bytes = sizeof(PlainOutline) + sizeof(fz_point) * static_cast<size_t>(counted.pointCount) +
                       sizeof(PlainStep) * static_cast<size_t>(counted.stepCount);
  auto* block = static_cast<unsigned char*>(fz_malloc(ctx, bytes));
  Recording recorded;
  recorded.points = reinterpret_cast<fz_point*>(block + sizeof(PlainOutline));
  // Steps are single bytes, so they can start wherever the points end: a move, a line, a curve and
  // a close give five points, then four steps.
  recorded.steps = reinterpret_cast<PlainStep*>(recorded.points + counted.pointCount);
  fz_try(ctx) fz_walk_path(ctx, path, &kRecordWalker, &recorded);
  // Nothing else owns the block yet, so a walk that throws must free it here.
  fz_catch(ctx) {
    fz_free(ctx, block);
    fz_rethrow(ctx);
  }
  // The header goes at the block's start, so freeing its address releases both arrays too.
  return new (block) PlainOutline{recorded.steps, recorded.points, recorded.stepCount, recorded.pointCount};
}

void dropPlainOutline(fz_context* ctx, PlainOutline* outline) { fz_free(ctx, outline); }

}  // namespace gfx
