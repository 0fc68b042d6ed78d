// A plain outline walks as MuPDF's walk of its path walks for a walker of moves, lines, cubic curves and
// closes: the same calls with the same floats, whatever kinds of step the path holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/gfx/PlainOutline.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"

namespace {

// A walk as a list of calls, each its kind and its coordinates' bits.
struct Call {
  char kind;
  std::vector<std::uint32_t> bits;
  bool operator==(const Call&) const = default;
};

std::uint32_t bitsOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

struct CallList {
  std::vector<Call> calls;
  void add(char kind, std::initializer_list<fz_point> points) {
    Call call{kind, {}};
    for (const fz_point& p : points) call.bits.insert(call.bits.end(), {bitsOf(p.x), bitsOf(p.y)});
    calls.push_back(call);
  }
  // As a walker of the plain outline.
  void moveTo(fz_point p) { add('m', {p}); }
  void lineTo(fz_point p) { add('l', {p}); }
  void curveTo(fz_point p1, fz_point p2, fz_point p3) { add('c', {p1, p2, p3}); }
  void close() { add('h', {}); }
};

CallList& listOf(void* arg) { return *static_cast<CallList*>(arg); }

const fz_path_walker kListWalker = {
    [](fz_context*, void* arg, float x, float y) { listOf(arg).moveTo({x, y}); },
    [](fz_context*, void* arg, float x, float y) { listOf(arg).lineTo({x, y}); },
    [](fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
      listOf(arg).curveTo({x1, y1}, {x2, y2}, {x3, y3});
    },
    [](fz_context*, void* arg) { listOf(arg).close(); },
    nullptr, nullptr, nullptr, nullptr};

// Every kind of step a path stores: moves, lines (level, upright, and to where it stands), cubic curves and
// their two shorthands, quadratic curves, rectangles, closes, and subpaths left open.
mupdf::PathRef everyKindOfStep() {
  return mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) {
    fz_path* path = fz_new_path(ctx);
    fz_moveto(ctx, path, 0.1f, 0.7f);
    fz_lineto(ctx, path, 10.3f, 0.7f);
    fz_lineto(ctx, path, 10.3f, 20.9f);
    fz_lineto(ctx, path, 10.3f, 20.9f);
    fz_curveto(ctx, path, 1.0f / 3, 2.0f / 3, 7.77f, -3.1f, 5.5f, 1e-3f);
    fz_quadto(ctx, path, 1.0f / 7, 3.3f, 2.0f / 9, -4.4f);
    fz_curvetov(ctx, path, 8.1f, 9.2f, 10.3f, 11.4f);
    fz_curvetoy(ctx, path, 12.5f, 13.6f, 14.7f, 15.8f);
    fz_closepath(ctx, path);
    fz_rectto(ctx, path, 1.5f, 2.5f, 30.25f, 40.125f);
    fz_moveto(ctx, path, -5, -5);
    fz_quadto(ctx, path, -1.1f, 7.3f, 3.7f, -0.9f);
    fz_lineto(ctx, path, 100, 1e5f);
    return path;
  }));
}

TEST(PlainOutline, WalksAsMuPdfWalksItsPath) {
  const mupdf::PathRef path = everyKindOfStep();
  CallList byMuPdf, byPlain;
  mupdf::guarded([&](fz_context* ctx) {
    fz_walk_path(ctx, path.get(), &kListWalker, &byMuPdf);
    gfx::PlainOutline* plain = gfx::newPlainOutline(ctx, path.get());
    gfx::walkPlainOutline(*plain, byPlain);
    gfx::dropPlainOutline(ctx, plain);
  });
  ASSERT_GE(byMuPdf.calls.size(), 14u);
  EXPECT_EQ(byPlain.calls, byMuPdf.calls);
}

TEST(PlainOutline, EmptyPathWalksToNothing) {
  const mupdf::PathRef path = mupdf::PathRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_path(ctx); }));
  CallList byPlain;
  mupdf::guarded([&](fz_context* ctx) {
    gfx::PlainOutline* plain = gfx::newPlainOutline(ctx, path.get());
    gfx::walkPlainOutline(*plain, byPlain);
    gfx::dropPlainOutline(ctx, plain);
  });
  EXPECT_TRUE(byPlain.calls.empty());
}

}  // namespace
