#include "platform/gfx/RelayDevice.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/gfx/FilteredFills.h"
#include "platform/gfx/GlyphOutlineCache.h"
#include "platform/gfx/GlyphUsage.h"
#include "platform/gfx/PlainOutline.h"

// Everything here runs inside MuPDF's device calls: C calls only, no C++ object with a destructor is alive
// while a MuPDF call may throw.

namespace gfx {

namespace {

struct Relay {
  fz_device super;
  fz_device* target;
  RelayOptions options;
  GlyphOutlineCache* outlines;  // nullptr when it could not be made: outlines are then taken each time
  bool ownsOutlines;
};

fz_device* targetOf(fz_device* dev) { return reinterpret_cast<Relay*>(dev)->target; }
const RelayOptions& optionsOf(fz_device* dev) { return reinterpret_cast<Relay*>(dev)->options; }
GlyphOutlineCache* cacheOf(fz_device* dev) { return reinterpret_cast<Relay*>(dev)->outlines; }
// The caller's cache, which outlives this drawing: only then is measuring a text's glyphs once worth it.
GlyphOutlineCache* placementsOf(fz_device* dev) {
  const Relay* relay = reinterpret_cast<Relay*>(dev);
  return relay->ownsOutlines ? nullptr : relay->outlines;
}

bool pdfCanEmbed(fz_context* ctx, fz_font* font) {
  return !fz_font_t3_procs(ctx, font) && !fz_font_flags(font)->ft_substitute && pdf_font_writing_supported(font);
}

bool spanAsOutline(fz_context* ctx, const RelayOptions& options, fz_font* font) {
  switch (options.text) {
    case RelayOptions::Text::pass: return false;
    // Type 3 glyphs have no outline; their procedures draw as they are.
    case RelayOptions::Text::outline: return fz_font_ft_face(ctx, font) != nullptr;
    case RelayOptions::Text::outlineUnwritable: return !pdfCanEmbed(ctx, font);
  }
  return false;
}

// --- glyph outlines gathered into one path

// How curves are appended: as they are, or cut into lines as a MuPDF draw device would cut them for a fill.
struct Flattening {
  float flatness = 0;  // text space; 0: curves stay curves
  fz_matrix ctm = fz_identity;  // text space -> device space
  fz_rect window = fz_empty_rect;  // device space: rows where the lines count
  bool centreRule = false;  // the draw device fills by pixel centres (see sendLine)
};

// Steps for a line fill, sent a batch at a time: one call for many lines.
constexpr int kBatchSteps = 256;
struct StepBatch {
  LineStep steps[kBatchSteps];
  int count = 0;
};

struct Appending {
  fz_path* into;  // the path appended to; nullptr: the lines go to `lines` instead, through `batch`
  const LineFill* lines;
  StepBatch* batch;
  fz_matrix trm;  // glyph space -> text space
  Flattening flattening;
  fz_point begin;  // of the subpath, text space
  fz_point current;
  long gap;  // where the last point sent lies among the rows of sample centres (gapOf)
  bool held;  // a run of lines that crosses no row of centres ends at the point held, not sent yet
  fz_point heldPoint;  // into a path: text space
  fz_point heldAt;     // to a line fill: device space
};

// --- lines that cross no row of sample centres

// MuPDF's centre-of-pixel rasteriser marks a fill's edge only on the rows whose sample centres (y + 0.5) it
// crosses. A run of lines between the same two rows of centres makes nothing, and neither does the one
// line from its first point to its last: the run is sent as that line. Points closer than this to a row of
// centres (device space) are not taken as between two, whatever float rounding MuPDF's transform does;
// nor are points this far from the origin or further, where a float's steps near the margin.
constexpr float kCentreMargin = 1.0f / 16;
constexpr float kCentreReach = 65536;
// MuPDF's graphics antialiasing level for that rule.
constexpr int kCentreOfPixelLevel = 9;
constexpr long kNearCentre = LONG_MIN;

// A point's device y, in the float steps of MuPDF's transform and of the line fill's.
inline float deviceY(const fz_matrix& m, fz_point p) { return m.b * p.x + m.d * p.y + m.f; }

// The row of centres just above device y `y` (the gap below it); kNearCentre when it is too close to one.
inline long centreGapOf(float y) {
  if (!(std::fabs(y) < kCentreReach)) return kNearCentre;
  const float fromCentre = y - 0.5f;
  long gap = static_cast<long>(fromCentre);
  if (fromCentre < static_cast<float>(gap)) --gap;
  const float within = fromCentre - static_cast<float>(gap);
  return within < kCentreMargin || within > 1 - kCentreMargin ? kNearCentre : gap;
}

// A line fill takes points in the same float steps as centreGapOf and holds their y in fixed point (see
// LineFill): there the gap is known exactly, with no margin. The gap of a point is the row of centres at or
// below it; a line crosses a centre exactly when its ends' gaps differ.
constexpr int kLineFillFractionBits = 8;
constexpr float kLineFillReach = 1 << 21;

inline long lineFillGapOf(float y) {
  if (!(std::fabs(y) < kLineFillReach)) return kNearCentre;
  constexpr int kOne = 1 << kLineFillFractionBits;
  const int fixed = static_cast<int>(y * kOne);
  return (fixed + kOne / 2 - 1) >> kLineFillFractionBits;
}

// Where the point lies among the rows of centres of the target its lines go to.
inline long gapOf(const Appending& a, fz_point p) {
  const float y = deviceY(a.flattening.ctm, p);
  return a.into ? centreGapOf(y) : lineFillGapOf(y);
}

// Where an outline's lines go: into a path as they come, into a path with runs held back under the
// centre-of-pixel rule, or to a line fill (always under that rule). The same for the whole of a curve, so the
// loop that cuts it is made for each.
enum class Road { path, heldPath, lineFill };

Road roadOf(const Appending& a) {
  if (!a.flattening.centreRule) return Road::path;
  return a.into ? Road::heldPath : Road::lineFill;
}

// A point as MuPDF's fill places it, in its float steps: both coordinates at once, each lane in the steps of
// its own.
typedef float CoordinatePair __attribute__((vector_size(8)));
inline fz_point devicePoint(const fz_matrix& m, fz_point p) {
  const CoordinatePair at = CoordinatePair{m.a, m.b} * p.x + CoordinatePair{m.c, m.d} * p.y + CoordinatePair{m.e, m.f};
  return {at[0], at[1]};
}

void sendSteps(Appending* a) {
  StepBatch& batch = *a->batch;
  if (batch.count > 0) a->lines->take(a->lines->arg, batch.steps, batch.count);
  batch.count = 0;
}

inline void addStep(Appending* a, const LineStep& step) {
  if (a->batch->count == kBatchSteps) sendSteps(a);
  a->batch->steps[a->batch->count++] = step;
}

inline void emitMove(fz_context* ctx, Appending* a, fz_point p) {
  if (a->into)
    fz_moveto(ctx, a->into, p.x, p.y);
  else
    addStep(a, {LineStep::Kind::move, devicePoint(a->flattening.ctm, p)});
}
inline void emitPathLine(fz_context* ctx, Appending* a, fz_point p) { fz_lineto(ctx, a->into, p.x, p.y); }
inline void emitClose(fz_context* ctx, Appending* a) {
  if (a->into)
    fz_closepath(ctx, a->into);
  else
    addStep(a, {LineStep::Kind::close, {0, 0}});
}

// Sends the end of the run held back, if any: the line to it is the run's stand-in.
inline void sendHeld(fz_context* ctx, Appending* a) {
  if (!a->held) return;
  if (a->into)
    emitPathLine(ctx, a, a->heldPoint);
  else
    addStep(a, {LineStep::Kind::line, a->heldAt});
  a->held = false;
}

// Whether a line ending in `gap` crosses no row of centres from the last point sent: it joins the held run.
inline bool joinsRun(const Appending& a, long gap) { return gap != kNearCentre && gap == a.gap; }

// A line to `at` (device space, in gap `gap`: lineFillGapOf) on the line fill's road.
[[gnu::always_inline]] inline void sendPlacedLine(Appending* a, fz_point at, long gap) {
  if (joinsRun(*a, gap)) {
    a->held = true;
    a->heldAt = at;
    return;
  }
  if (a->held) {
    addStep(a, {LineStep::Kind::line, a->heldAt});
    a->held = false;
  }
  addStep(a, {LineStep::Kind::line, at});
  a->gap = gap;
}

// A line from the current point to `p` (text space) on `road`. `ctm` is the fill's, a copy of the caller's own:
// the compiler then knows the steps written do not change it. Run for every line a curve is cut into: kept
// inline.
template <Road road>
[[gnu::always_inline]] inline void sendLineOn(fz_context* ctx, Appending* a, fz_point p, const fz_matrix& ctm) {
  if constexpr (road == Road::path) {
    emitPathLine(ctx, a, p);
  } else if constexpr (road == Road::lineFill) {
    const fz_point at = devicePoint(ctm, p);
    sendPlacedLine(a, at, lineFillGapOf(at.y));
  } else {
    const fz_point at = devicePoint(ctm, p);
    const long gap = centreGapOf(at.y);
    if (joinsRun(*a, gap)) {
      a->held = true;
      a->heldPoint = p;
      return;
    }
    sendHeld(ctx, a);
    emitPathLine(ctx, a, p);
    a->gap = gap;
  }
}

void sendLine(fz_context* ctx, Appending* a, fz_point p) {
  switch (roadOf(*a)) {
    case Road::path: return sendLineOn<Road::path>(ctx, a, p, a->flattening.ctm);
    case Road::heldPath: return sendLineOn<Road::heldPath>(ctx, a, p, a->flattening.ctm);
    case Road::lineFill: return sendLineOn<Road::lineFill>(ctx, a, p, a->flattening.ctm);
  }
}

// MuPDF's draw device cuts a curve into lines by halving it until its inner control points lie within
// `flatness` of its ends, at most 8 times, each time it rasterises a fill (twice: once to size its edge
// table, once to fill it). The same halving here, in the same float steps, gives the very lines it would
// draw, once.
constexpr int kMostHalvings = 8;

// Two points (x, y, x, y). Halving works on four coordinates at once, each lane in the same float steps as
// that coordinate alone.
typedef float PointPair __attribute__((vector_size(16)));
typedef std::uint32_t PointPairBits __attribute__((vector_size(16)));

// A curve's ends in one pair and its inner control points in the other: the flatness test then takes one
// subtraction, and a halving few shuffles.
struct Cubic {
  PointPair ad;  // its first and last points
  PointPair bc;  // its inner control points
  int depth;     // halvings that made it
};

// Whether MuPDF takes the curve as the line between its ends: its inner control points lie within `flatness`
// of them, or it was halved as often as it may be.
inline bool flatEnough(const Cubic& c, float flatness) {
  // |a - b| and |d - c|: the sign cleared rather than tested, which gives the same magnitudes but for the sign
  // of a zero, which the comparisons below do not see, and no branch to mispredict.
  const PointPair inner = c.ad - c.bc;
  const PointPair sizes = std::bit_cast<PointPair>(std::bit_cast<PointPairBits>(inner) & 0x7fffffffu);
#if defined(__SSE__)
  // The chain of maxima below, as two tests of all four lanes at once: all below `flatness`, or else, none a
  // NaN (which the chain passes over unless it comes last), at least one not.
  const PointPair limit = {flatness, flatness, flatness, flatness};
  if (__builtin_ia32_movmskps(std::bit_cast<PointPair>(sizes < limit)) == 0xf) return true;
  if (__builtin_ia32_movmskps(std::bit_cast<PointPair>(sizes == sizes)) == 0xf) return c.depth >= kMostHalvings;
#endif
  float dmax = sizes[0];
  dmax = fz_max(dmax, sizes[1]);
  dmax = fz_max(dmax, sizes[2]);
  dmax = fz_max(dmax, sizes[3]);
  return dmax < flatness || c.depth >= kMostHalvings;
}

inline fz_point endOf(const Cubic& c) { return {c.ad[2], c.ad[3]}; }

// The fill's transform spread for placing two points (x, y, x, y) at once, each lane in devicePoint's steps.
struct PairPlacement {
  PointPair ab, cd, ef;
};
PairPlacement pairPlacementOf(const fz_matrix& m) {
  return {PointPair{m.a, m.b, m.a, m.b}, PointPair{m.c, m.d, m.c, m.d}, PointPair{m.e, m.f, m.e, m.f}};
}

// Two lines in a row on the line fill's road, to the points `ends` (x, y, x, y, text space): both placed at
// once, for about the cost of one.
[[gnu::always_inline]] inline void sendTwoLines(Appending* a, PointPair ends, const PairPlacement& m) {
  const PointPair xs = __builtin_shufflevector(ends, ends, 0, 0, 2, 2);
  const PointPair ys = __builtin_shufflevector(ends, ends, 1, 1, 3, 3);
  const PointPair at = m.ab * xs + m.cd * ys + m.ef;
  sendPlacedLine(a, {at[0], at[1]}, lineFillGapOf(at[1]));
  sendPlacedLine(a, {at[2], at[3]}, lineFillGapOf(at[3]));
}

// Halves depth first, the first half before the second, with the second halves waiting on a stack. A first
// half that is flat enough is sent at once, and its second half taken next without waiting. Most halves
// flat enough come in pairs: on the line fill's road both lines of a pair are sent together.
template <Road road>
void cutCurve(fz_context* ctx, Appending* into, float flatness, Cubic c) {
  Cubic waiting[kMostHalvings];
  int waitingCount = 0;
  // The halving's factors, spread across the lanes once. On x86 the empty asm hides their values from the
  // compiler, which would otherwise spread each one anew on every halving.
  PointPair half = {0.5f, 0.5f, 0.5f, 0.5f}, quarter = half * 0.5f, eighth = quarter * 0.5f;
#if defined(__x86_64__) || defined(__i386__)
  asm("" : "+x"(half), "+x"(quarter), "+x"(eighth));
#endif
  const fz_matrix ctm = into->flattening.ctm;
  const PairPlacement pairPlacement = pairPlacementOf(ctm);
  bool flat = flatEnough(c, flatness);
  for (;;) {
    if (flat) {
      sendLineOn<road>(ctx, into, endOf(c), ctm);
      if (waitingCount == 0) return;
      c = waiting[--waitingCount];
      flat = flatEnough(c, flatness);
      continue;
    }
    // Sums are taken in either order, which gives the same floats.
    const PointPair ad = c.ad, bc = c.bc;
    const PointPair abDc = ad + bc;                                                    // (a + b, d + c)
    const PointPair abcBcd = abDc + (bc + __builtin_shufflevector(bc, bc, 2, 3, 0, 1));  // (ab + bc, cd + bc)
    const PointPair abcd = abcBcd + __builtin_shufflevector(abcBcd, abcBcd, 2, 3, 0, 1);
    const PointPair abCd2 = abDc * half, abcBcd4 = abcBcd * quarter, abcd8 = abcd * eighth;
    const int depth = c.depth + 1;
    const Cubic first = {__builtin_shufflevector(ad, abcd8, 0, 1, 4, 5),
                         __builtin_shufflevector(abCd2, abcBcd4, 0, 1, 4, 5), depth};
    const Cubic second = {__builtin_shufflevector(abcd8, ad, 0, 1, 6, 7),
                          __builtin_shufflevector(abcBcd4, abCd2, 2, 3, 6, 7), depth};
    if (flatEnough(first, flatness)) {
      if constexpr (road == Road::lineFill) {
        if (flatEnough(second, flatness)) {
          sendTwoLines(into, second.ad, pairPlacement);  // the second half starts where the first ends
          if (waitingCount == 0) return;
          c = waiting[--waitingCount];
          flat = flatEnough(c, flatness);
          continue;
        }
      }
      sendLineOn<road>(ctx, into, endOf(first), ctm);
      c = second;
      flat = flatEnough(c, flatness);
    } else {
      waiting[waitingCount++] = second;
      c = first;  // flat stays false
    }
  }
}

void appendFlattened(fz_context* ctx, Appending* into, float flatness, Cubic c) {
  switch (roadOf(*into)) {
    case Road::path: return cutCurve<Road::path>(ctx, into, flatness, c);
    case Road::heldPath: return cutCurve<Road::heldPath>(ctx, into, flatness, c);
    case Road::lineFill: return cutCurve<Road::lineFill>(ctx, into, flatness, c);
  }
}

// The flatness MuPDF's draw device fills a path with under `ctm` (its own transform the identity).
float drawFlatness(fz_matrix ctm) {
  float expansion = fz_matrix_expansion(ctm);
  if (expansion < FLT_EPSILON) expansion = 1;
  return fz_max(0.3f / expansion, 0.001f);
}

// Whether a curve (text space) lies wholly above or wholly below the window's rows: the rasteriser then
// makes nothing of it in the window, whatever lines it is cut into, and its chord will do. A sample of
// margin covers float rounding.
bool outsideWindowRows(const Flattening& f, const fz_point (&points)[4]) {
  constexpr float kMargin = 1;
  float low = FLT_MAX, high = -FLT_MAX;
  for (const fz_point& p : points) {
    const float y = deviceY(f.ctm, p);
    low = fz_min(low, y);
    high = fz_max(high, y);
  }
  return high < f.window.y0 - kMargin || low > f.window.y1 + kMargin;
}

// A glyph-space point placed as fz_transform_point_xy places it, in its float steps: devicePoint's, one
// coordinate at a time, which costs less here where the points go on to a curve's lanes.
inline fz_point placed(const fz_matrix& m, fz_point p) {
  return {p.x * m.a + p.y * m.c + m.e, p.x * m.b + p.y * m.d + m.f};
}

// The steps of a glyph's outline appended, its points placed by the glyph's trm.
struct GlyphWalk {
  fz_context* ctx;
  Appending* a;

  void moveTo(fz_point at) {
    const fz_point p = placed(a->trm, at);
    sendHeld(ctx, a);
    emitMove(ctx, a, p);
    a->begin = a->current = p;
    if (a->flattening.centreRule) a->gap = gapOf(*a, p);
  }
  void lineTo(fz_point at) {
    const fz_point p = placed(a->trm, at);
    sendLine(ctx, a, p);
    a->current = p;
  }
  void curveTo(fz_point at1, fz_point at2, fz_point at3) {
    const fz_point p1 = placed(a->trm, at1), p2 = placed(a->trm, at2), p3 = placed(a->trm, at3);
    const Flattening& f = a->flattening;
    if (!(f.flatness > 0))  // only paths keep curves
      fz_curveto(ctx, a->into, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    else if (outsideWindowRows(f, {a->current, p1, p2, p3}))
      sendLine(ctx, a, p3);
    else
      appendFlattened(ctx, a, f.flatness,
                      {PointPair{a->current.x, a->current.y, p3.x, p3.y}, PointPair{p1.x, p1.y, p2.x, p2.y}, 0});
    a->current = p3;
  }
  void close() {
    sendHeld(ctx, a);
    emitClose(ctx, a);
    a->current = a->begin;
    if (a->flattening.centreRule) a->gap = gapOf(*a, a->begin);
  }
};

// A glyph's outline in glyph space, and the same outline again when the caller must drop it (no cache, or no
// room in it).
struct GlyphOutline {
  const PlainOutline* plain;  // nullptr when the glyph has none
  PlainOutline* owned;
};

// The glyph's outline, taken from its font once per cache.
GlyphOutline glyphOutline(fz_context* ctx, GlyphOutlineCache* cache, fz_font* font, int gid) {
  if (const PlainOutline* cached = cache ? cache->find(font, gid) : nullptr) return {cached, nullptr};
  fz_path* path = fz_outline_glyph(ctx, font, gid, fz_identity);
  if (!path) return {nullptr, nullptr};
  PlainOutline* outline = nullptr;
  fz_try(ctx) outline = newPlainOutline(ctx, path);
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
  if (const PlainOutline* cached = cache ? cache->insert(ctx, font, gid, outline) : nullptr) return {cached, nullptr};
  return {outline, outline};
}

// Appends the glyph's outline placed by `trm` to `into`, or sends its lines to `lines` when that is nullptr
// (curves then cut by `flattening`). Outlines are taken in glyph space once per cache.
void appendGlyph(fz_context* ctx, GlyphOutlineCache* cache, fz_path* into, const LineFill* lines, fz_font* font,
                 int gid, fz_matrix trm, const Flattening& flattening) {
  const GlyphOutline outline = glyphOutline(ctx, cache, font, gid);
  if (!outline.plain) return;
  StepBatch batch;
  Appending appending{into, lines, &batch, trm, flattening, {0, 0}, {0, 0}, kNearCentre, false, {0, 0}, {0, 0}};
  fz_try(ctx) {
    walkPlainOutline(*outline.plain, GlyphWalk{ctx, &appending});
    sendHeld(ctx, &appending);
    if (lines) sendSteps(&appending);
  }
  fz_always(ctx) {
    dropPlainOutline(ctx, outline.owned);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Where outlines go: called with each finished path (in text space, before ctm).
struct OutlineSink {
  void (*take)(fz_context* ctx, void* arg, const fz_path* outline);
  void* arg;
};

// Glyphs filled together when they may be split at all. MuPDF's rasteriser pays for the height of the clip
// on every fill and grows slower than linear with the edges of one fill (a text object can hold a page of
// glyphs): a few dozen glyphs a path is several times faster than either one or all.
constexpr int kGlyphsPerPath = 64;

// What a glyph's box is widened by before it is held against the cull area.
constexpr float kCullMarginUnits = 2;
constexpr float kCullMarginEms = 0.02f;

// Whether `box` meets the (finite) cull area: fz_intersect_rect's clamping, inline, for a test run for
// every glyph of every text drawn.
inline bool meetsCull(fz_rect box, const fz_rect& cull) {
  if (box.x0 < cull.x0) box.x0 = cull.x0;
  if (box.y0 < cull.y0) box.y0 = cull.y0;
  if (box.x1 > cull.x1) box.x1 = cull.x1;
  if (box.y1 > cull.y1) box.y1 = cull.y1;
  return !fz_is_empty_rect(box);
}

// The glyph's box under `ctm` as the cull area is held against it.
fz_rect cullBox(fz_context* ctx, fz_font* font, int gid, fz_matrix trm, fz_matrix ctm) {
  // A glyph's recorded box may fall a little short of its outline (synthetic bold, loose tables).
  const float margin = kCullMarginUnits + kCullMarginEms * fz_matrix_expansion(fz_concat(trm, ctm));
  return fz_expand_rect(fz_transform_rect(fz_bound_glyph(ctx, font, gid, trm), ctm), margin);
}

// Where the text's outlined glyphs fall under `ctm`: from the cache, or measured now and cached for the next
// band that draws the same text. nullptr when the cache has no room.
const PlacedText* placedGlyphs(fz_context* ctx, GlyphOutlineCache& cache, const fz_text* text, fz_matrix ctm) {
  if (const PlacedText* placed = cache.findPlaced(text, ctm)) return placed;
  PlacedText placed;
  for (const fz_text_span* span = text->head; span; span = span->next) placed.count += span->len;
  placed.glyphs = fz_malloc_array(ctx, placed.count, PlacedGlyph);
  fz_try(ctx) {
    PlacedGlyph* glyph = placed.glyphs;
    for (const fz_text_span* span = text->head; span; span = span->next) {
      const bool outlined = fz_font_ft_face(ctx, span->font) != nullptr;
      for (int i = 0; i < span->len; ++i, ++glyph) {
        const fz_text_item& item = span->items[i];
        *glyph = PlacedGlyph{fz_empty_rect, false};
        if (!outlined || item.gid < 0) continue;
        glyph->box = cullBox(ctx, span->font, item.gid, glyphPlacement(*span, item), ctm);
        glyph->measured = true;
        placed.bounds = fz_union_rect(placed.bounds, glyph->box);
      }
    }
  }
  fz_catch(ctx) {
    fz_free(ctx, placed.glyphs);
    fz_rethrow(ctx);
  }
  const PlacedText* cached = cache.insertPlaced(ctx, text, ctm, placed);
  if (!cached) fz_free(ctx, placed.glyphs);
  return cached;
}

// Calls `visit`(font, gid, trm) for each glyph of the spans drawn as outlines, those outside the cull area
// left out. `placements`, when given, keeps the glyphs' boxes for later drawings of the same text.
template <class Visit>
void forEachOutlinedGlyph(fz_context* ctx, const RelayOptions& options, GlyphOutlineCache* placements,
                          const fz_text* text, fz_matrix ctm, Visit&& visit) {
  const bool culled = !fz_is_infinite_rect(options.cull);
  // Text drawn again and again (a band at a time) is measured once.
  const PlacedText* placed = culled && placements ? placedGlyphs(ctx, *placements, text, ctm) : nullptr;
  const bool noneInside = placed && !meetsCull(placed->bounds, options.cull);
  const PlacedGlyph* glyph = placed ? placed->glyphs : nullptr;
  for (const fz_text_span* span = noneInside ? nullptr : text->head; span; span = span->next) {
    const PlacedGlyph* spanGlyphs = glyph;
    if (glyph) glyph += span->len;
    if (!spanAsOutline(ctx, options, span->font)) continue;
    if (fz_font_t3_procs(ctx, span->font)) {
      // Only the PDF writer gets here: it takes no Type 3 font, and such glyphs have no outline.
      fz_warn(ctx, "Type 3 text left out of PDF output");
      continue;
    }
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.gid < 0) continue;
      const fz_matrix trm = glyphPlacement(*span, item);
      const PlacedGlyph* measured = spanGlyphs && spanGlyphs[i].measured ? &spanGlyphs[i] : nullptr;
      if (culled) {
        const fz_rect box = measured ? measured->box : cullBox(ctx, span->font, item.gid, trm, ctm);
        if (!meetsCull(box, options.cull)) continue;
      }
      visit(span->font, item.gid, trm);
    }
  }
}

// The outlines of the spans drawn as outlines, glyphs outside the cull area left out: in paths of at most
// `glyphsPerPath` glyphs, or all in one path when it is 0 (clips, and fills whose overlaps must not blend twice).
void emitOutlines(fz_context* ctx, const RelayOptions& options, GlyphOutlineCache* cache,
                  GlyphOutlineCache* placements, const fz_text* text, fz_matrix ctm, int glyphsPerPath,
                  OutlineSink sink, const Flattening& flattening = {}) {
  fz_path* path = nullptr;
  int inPath = 0;
  fz_var(path);
  fz_var(inPath);
  fz_try(ctx) {
    path = fz_new_path(ctx);
    forEachOutlinedGlyph(ctx, options, placements, text, ctm, [&](fz_font* font, int gid, fz_matrix trm) {
      appendGlyph(ctx, cache, path, nullptr, font, gid, trm, flattening);
      if (++inPath == glyphsPerPath) {
        sink.take(ctx, sink.arg, path);
        fz_drop_path(ctx, path);
        path = nullptr;
        path = fz_new_path(ctx);
        inPath = 0;
      }
    });
    // A clip is pushed even when empty: the caller pops it.
    if (inPath > 0 || glyphsPerPath == 0) sink.take(ctx, sink.arg, path);
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The glyphs that `keep`(span, item) takes, as a new text object; nullptr when it takes none.
template <class Keep>
fz_text* copyGlyphs(fz_context* ctx, const fz_text* text, Keep&& keep) {
  fz_text* kept = nullptr;
  fz_var(kept);
  fz_try(ctx) {
    for (const fz_text_span* span = text->head; span; span = span->next) {
      for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        if (!keep(*span, item)) continue;
        if (!kept) kept = fz_new_text(ctx);
        fz_show_glyph(ctx, kept, span->font, glyphPlacement(*span, item), item.gid, item.ucs, span->wmode, span->bidi_level,
                      static_cast<fz_bidi_direction>(span->markup_dir), static_cast<fz_text_language>(span->language));
      }
    }
  }
  fz_catch(ctx) {
    fz_drop_text(ctx, kept);
    fz_rethrow(ctx);
  }
  return kept;
}

// Whether any span of the text becomes outlines (`outlined`), or stays text (not).
bool anySpan(fz_context* ctx, const RelayOptions& options, const fz_text* text, bool outlined) {
  for (const fz_text_span* span = text->head; span; span = span->next)
    if (spanAsOutline(ctx, options, span->font) == outlined) return true;
  return false;
}

// The spans that stay text, as a new text object; nullptr when there are none.
fz_text* textPart(fz_context* ctx, const RelayOptions& options, const fz_text* text) {
  // Most texts are outlined whole: that is seen span by span, not glyph by glyph.
  if (!anySpan(ctx, options, text, false)) return nullptr;
  return copyGlyphs(ctx, text, [&](const fz_text_span& span, const fz_text_item&) {
    return !spanAsOutline(ctx, options, span.font);
  });
}

void noteGlyphs(fz_context* ctx, const RelayOptions& options, const fz_text* text) {
  if (!options.glyphUsage) return;
  for (const fz_text_span* span = text->head; span; span = span->next) {
    if (spanAsOutline(ctx, options, span->font)) continue;
    for (int i = 0; i < span->len; ++i) options.glyphUsage->note(span->font, span->items[i].gid, span->items[i].ucs);
  }
}

// How one text call is split: the text part goes on as the same call, the outline part as its path twin.
enum class TextCall { fill, stroke, clip, clipStroke, ignore };

struct TextArgs {
  const fz_stroke_state* stroke;
  fz_matrix ctm;
  fz_colorspace* colorspace;
  const float* color;
  float alpha;
  fz_color_params params;
  fz_rect scissor;
};

void passText(fz_context* ctx, fz_device* target, TextCall call, const fz_text* text, const TextArgs& a) {
  switch (call) {
    case TextCall::fill: fz_fill_text(ctx, target, text, a.ctm, a.colorspace, a.color, a.alpha, a.params); break;
    case TextCall::stroke:
      fz_stroke_text(ctx, target, text, a.stroke, a.ctm, a.colorspace, a.color, a.alpha, a.params);
      break;
    case TextCall::clip: fz_clip_text(ctx, target, text, a.ctm, a.scissor); break;
    case TextCall::clipStroke: fz_clip_stroke_text(ctx, target, text, a.stroke, a.ctm, a.scissor); break;
    case TextCall::ignore: fz_ignore_text(ctx, target, text, a.ctm); break;
  }
}

void passPath(fz_context* ctx, fz_device* target, TextCall call, const fz_path* path, const TextArgs& a) {
  switch (call) {
    case TextCall::fill: fz_fill_path(ctx, target, path, 0, a.ctm, a.colorspace, a.color, a.alpha, a.params); break;
    case TextCall::stroke:
      fz_stroke_path(ctx, target, path, a.stroke, a.ctm, a.colorspace, a.color, a.alpha, a.params);
      break;
    case TextCall::clip: fz_clip_path(ctx, target, path, 0, a.ctm, a.scissor); break;
    case TextCall::clipStroke: fz_clip_stroke_path(ctx, target, path, a.stroke, a.ctm, a.scissor); break;
    case TextCall::ignore: break;
  }
}

struct PathCall {
  fz_device* target;
  TextCall call;
  const TextArgs* args;
};

void takePath(fz_context* ctx, void* arg, const fz_path* outline) {
  const auto* c = static_cast<const PathCall*>(arg);
  passPath(ctx, c->target, c->call, outline, *c->args);
}

// An opaque fill's outlines sent to the target's line fill in the groups of glyphs their paths would hold.
// False when the target took a group as a path after all: the whole fill must then go as paths, which paints
// again the very samples the groups it did take painted.
bool fillAsLines(fz_context* ctx, const RelayOptions& options, GlyphOutlineCache* cache,
                 GlyphOutlineCache* placements, const fz_text* text, const TextArgs& args,
                 const Flattening& flattening) {
  const LineFill& lines = options.lineFill;
  bool open = false, taken = true;
  int inFill = 0;
  forEachOutlinedGlyph(ctx, options, placements, text, args.ctm, [&](fz_font* font, int gid, fz_matrix trm) {
    if (!taken) return;
    if (!open) open = taken = lines.begin(lines.arg, args.ctm, args.colorspace, args.color, args.alpha, args.params);
    if (!taken) return;
    if (lines.stamp && lines.stamp(lines.arg, ctx, font, gid, fz_concat(trm, args.ctm))) return;
    appendGlyph(ctx, cache, nullptr, &lines, font, gid, trm, flattening);
    if (++inFill == kGlyphsPerPath) {
      open = false;
      taken = lines.end(lines.arg);
      inFill = 0;
    }
  });
  return taken && (!open || lines.end(lines.arg));
}

// Sends the call's outline part on as paths. A clip made of text and outlines would need two clips while the
// caller pops one, so a clip is made of the outlines of all its glyphs.
void emitOutlinesOf(fz_context* ctx, fz_device* dev, TextCall call, const fz_text* text, const TextArgs& args) {
  PathCall pathCall{targetOf(dev), call, &args};
  const OutlineSink sink{takePath, &pathCall};
  if (call == TextCall::clip || call == TextCall::clipStroke) {
    RelayOptions all = optionsOf(dev);
    all.text = RelayOptions::Text::outline;
    emitOutlines(ctx, all, cacheOf(dev), placementsOf(dev), text, args.ctm, 0, sink);
  } else {
    const RelayOptions& options = optionsOf(dev);
    Flattening flattening;
    if (call == TextCall::fill && !fz_is_empty_rect(options.drawWindow))
      flattening = {drawFlatness(args.ctm), args.ctm, options.drawWindow,
                    fz_graphics_aa_level(ctx) == kCentreOfPixelLevel};
    if (flattening.centreRule && args.alpha >= 1 && options.lineFill.begin &&
        fillAsLines(ctx, options, cacheOf(dev), placementsOf(dev), text, args, flattening))
      return;
    emitOutlines(ctx, options, cacheOf(dev), placementsOf(dev), text, args.ctm, args.alpha >= 1 ? kGlyphsPerPath : 0,
                 sink, flattening);
  }
}

void relayText(fz_context* ctx, fz_device* dev, TextCall call, const fz_text* text, const TextArgs& args) {
  const RelayOptions& options = optionsOf(dev);
  fz_device* target = targetOf(dev);
  noteGlyphs(ctx, options, text);
  if (!anySpan(ctx, options, text, true)) {
    passText(ctx, target, call, text, args);
    return;
  }
  if (call == TextCall::clip || call == TextCall::clipStroke) {
    emitOutlinesOf(ctx, dev, call, text, args);
    return;
  }
  fz_text* rest = textPart(ctx, options, text);
  fz_try(ctx) {
    if (rest) passText(ctx, target, call, rest, args);
    // Invisible text has nothing to outline: what the target cannot take as text is left out.
    if (call != TextCall::ignore) emitOutlinesOf(ctx, dev, call, text, args);
  }
  fz_always(ctx) fz_drop_text(ctx, rest);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The glyphs of a fill that its filter keeps, as a new text object (without spans when none is kept);
// nullptr when the filter leaves nothing out.
fz_text* filteredFill(fz_context* ctx, const FillGlyphFilter& filter, const fz_text* text, fz_matrix ctm,
                      fz_colorspace* cs, const float* color) {
  const auto leftOut = [&](const fz_text_span&, const fz_text_item& item) {
    return item.gid >= 0 &&
           filter.leaveOut(filter.arg, item.gid, fz_transform_point_xy(item.x, item.y, ctm), cs, color);
  };
  bool any = false;
  for (const fz_text_span* span = text->head; span && !any; span = span->next)
    for (int i = 0; i < span->len && !any; ++i) any = leftOut(*span, span->items[i]);
  if (!any) return nullptr;
  fz_text* kept = copyGlyphs(ctx, text, [&](const fz_text_span& span, const fz_text_item& item) { return !leftOut(span, item); });
  return kept ? kept : fz_new_text(ctx);
}

// What the fill filter keeps of a fill, as filteredFill gives it; taken from the caller's remembered fills
// when it has them.
fz_text* keptOfFill(fz_context* ctx, const RelayOptions& options, const fz_text* text, fz_matrix ctm,
                    fz_colorspace* cs, const float* color) {
  if (!options.filteredFills) return filteredFill(ctx, options.fillFilter, text, ctm, cs, color);
  const FilteredFills::Key key = options.filteredFills->keyOf(ctx, text, ctm, cs, color);
  fz_text* kept = nullptr;
  if (options.filteredFills->find(key, kept)) return fz_keep_text(ctx, kept);
  kept = filteredFill(ctx, options.fillFilter, text, ctm, cs, color);
  options.filteredFills->remember(ctx, key, kept);
  return kept;
}

// --- callbacks

void relayFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
  const TextArgs args{nullptr, ctm, cs, color, alpha, params, fz_infinite_rect};
  const RelayOptions& options = optionsOf(dev);
  fz_text* kept = options.fillFilter.leaveOut ? keptOfFill(ctx, options, text, ctm, cs, color) : nullptr;
  if (!kept) {
    relayText(ctx, dev, TextCall::fill, text, args);
    return;
  }
  fz_try(ctx) {
    if (kept->head) relayText(ctx, dev, TextCall::fill, kept, args);
  }
  fz_always(ctx) fz_drop_text(ctx, kept);
  fz_catch(ctx) fz_rethrow(ctx);
}
void relayStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                     fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  relayText(ctx, dev, TextCall::stroke, text, {stroke, ctm, cs, color, alpha, params, fz_infinite_rect});
}
void relayClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  relayText(ctx, dev, TextCall::clip, text, {nullptr, ctm, nullptr, nullptr, 1, fz_default_color_params, scissor});
}
void relayClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                         fz_matrix ctm, fz_rect scissor) {
  relayText(ctx, dev, TextCall::clipStroke, text, {stroke, ctm, nullptr, nullptr, 1, fz_default_color_params, scissor});
}
void relayIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  relayText(ctx, dev, TextCall::ignore, text, {nullptr, ctm, nullptr, nullptr, 1, fz_default_color_params, fz_infinite_rect});
}

void relayFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
  fz_fill_path(ctx, targetOf(dev), path, evenOdd, ctm, cs, color, alpha, params);
}
void relayStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                     fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  fz_stroke_path(ctx, targetOf(dev), path, stroke, ctm, cs, color, alpha, params);
}
void relayClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
  fz_clip_path(ctx, targetOf(dev), path, evenOdd, ctm, scissor);
}
void relayClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                         fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_path(ctx, targetOf(dev), path, stroke, ctm, scissor);
}
void relayFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
  fz_fill_shade(ctx, targetOf(dev), shade, ctm, alpha, params);
}
void relayFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
  fz_fill_image(ctx, targetOf(dev), image, ctm, alpha, params);
}
void relayFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                        const float* color, float alpha, fz_color_params params) {
  fz_fill_image_mask(ctx, targetOf(dev), image, ctm, cs, color, alpha, params);
}
void relayClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  fz_clip_image_mask(ctx, targetOf(dev), image, ctm, scissor);
}
void relayPopClip(fz_context* ctx, fz_device* dev) { fz_pop_clip(ctx, targetOf(dev)); }
void relayBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                    fz_color_params params) {
  fz_begin_mask(ctx, targetOf(dev), area, luminosity, cs, bc, params);
}
void relayEndMask(fz_context* ctx, fz_device* dev) { fz_end_mask(ctx, targetOf(dev)); }
void relayBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                     int blendmode, float alpha) {
  fz_begin_group(ctx, targetOf(dev), area, cs, isolated, knockout, blendmode, alpha);
}
void relayEndGroup(fz_context* ctx, fz_device* dev) { fz_end_group(ctx, targetOf(dev)); }
int relayBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                   int id) {
  return fz_begin_tile_id(ctx, targetOf(dev), area, view, xstep, ystep, ctm, id);
}
void relayEndTile(fz_context* ctx, fz_device* dev) { fz_end_tile(ctx, targetOf(dev)); }
void relayRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) { fz_render_flags(ctx, targetOf(dev), set, clear); }
void relaySetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
  fz_set_default_colorspaces(ctx, targetOf(dev), cs);
}
void relayBeginLayer(fz_context* ctx, fz_device* dev, const char* name) { fz_begin_layer(ctx, targetOf(dev), name); }
void relayEndLayer(fz_context* ctx, fz_device* dev) { fz_end_layer(ctx, targetOf(dev)); }
void relayClose(fz_context* ctx, fz_device* dev) { fz_close_device(ctx, targetOf(dev)); }
void relayDrop(fz_context* ctx, fz_device* dev) {
  if (reinterpret_cast<Relay*>(dev)->ownsOutlines) delete cacheOf(dev);
  fz_drop_device(ctx, targetOf(dev));
}

}  // namespace

fz_rect glyphOutlineBounds(fz_context* ctx, GlyphOutlineCache* outlines, fz_font* font, int gid,
                           const fz_matrix& glyphToDevice) noexcept {
  fz_rect bounds = fz_empty_rect;
  GlyphOutline outline{nullptr, nullptr};
  fz_var(bounds);
  fz_var(outline);
  fz_try(ctx) {
    outline = glyphOutline(ctx, outlines, font, gid);
    if (outline.plain)
      for (int i = 0; i < outline.plain->pointCount; ++i)
        bounds = fz_include_point_in_rect(bounds, placed(glyphToDevice, outline.plain->points[i]));
  }
  fz_always(ctx) dropPlainOutline(ctx, outline.owned);
  fz_catch(ctx) return fz_empty_rect;
  return bounds;
}

bool sendGlyphLines(fz_context* ctx, GlyphOutlineCache* outlines, fz_font* font, int gid,
                    const fz_matrix& glyphToDevice, const fz_rect& window, const LineFill& lines) noexcept {
  // The glyph in glyph space, placed by the identity (exactly: no float step changes a point), under a fill
  // matrix that places it: MuPDF's fill of the glyph's path under that matrix.
  const Flattening flattening{drawFlatness(glyphToDevice), glyphToDevice, window, true};
  fz_try(ctx) appendGlyph(ctx, outlines, nullptr, &lines, font, gid, fz_identity, flattening);
  fz_catch(ctx) return false;
  return true;
}

fz_device* newRelayDevice(fz_context* ctx, fz_device* target, const RelayOptions& options) {
  Relay* dev = fz_new_derived_device(ctx, Relay);
  dev->target = fz_keep_device(ctx, target);
  dev->options = options;
  dev->ownsOutlines = !options.outlines && options.text != RelayOptions::Text::pass;
  dev->outlines = dev->ownsOutlines ? new (std::nothrow) GlyphOutlineCache() : options.outlines;
  // Pass on what the target needs to know about how it is driven (bbox and tiling hints).
  dev->super.hints = target->hints;
  dev->super.flags = target->flags;

  dev->super.close_device = relayClose;
  dev->super.drop_device = relayDrop;
  dev->super.fill_path = relayFillPath;
  dev->super.stroke_path = relayStrokePath;
  dev->super.clip_path = relayClipPath;
  dev->super.clip_stroke_path = relayClipStrokePath;
  dev->super.fill_text = relayFillText;
  dev->super.stroke_text = relayStrokeText;
  dev->super.clip_text = relayClipText;
  dev->super.clip_stroke_text = relayClipStrokeText;
  dev->super.ignore_text = relayIgnoreText;
  dev->super.fill_shade = relayFillShade;
  dev->super.fill_image = relayFillImage;
  dev->super.fill_image_mask = relayFillImageMask;
  dev->super.clip_image_mask = relayClipImageMask;
  dev->super.pop_clip = relayPopClip;
  dev->super.begin_mask = relayBeginMask;
  dev->super.end_mask = relayEndMask;
  dev->super.begin_group = relayBeginGroup;
  dev->super.end_group = relayEndGroup;
  dev->super.begin_tile = relayBeginTile;
  dev->super.end_tile = relayEndTile;
  dev->super.render_flags = relayRenderFlags;
  dev->super.set_default_colorspaces = relaySetDefaultColorspaces;
  dev->super.begin_layer = relayBeginLayer;
  dev->super.end_layer = relayEndLayer;
  return &dev->super;
}

}  // namespace gfx
