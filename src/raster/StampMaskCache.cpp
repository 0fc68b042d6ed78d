#include "raster/StampMaskCache.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "platform/core/Hash.h"

namespace raster::UnhintedCoverage {
namespace {

// A sample this close to the outline (pixels, across or up) may come out either way between two stamps of
// the same shape: its row is tested again for each. Far above sameShape's tolerance and the exact test's own
// rounding.
constexpr double kNearOutline = 1e-5;
// Shapes are keyed by their points rounded to this fraction of a pixel, then compared by sameShape.
constexpr double kKeySteps = 1024;
// Outlines and grids this far out (points), or at scales outside these, are not shared: rounding there
// could reach sameShape's tolerance.
constexpr double kFarthest = 1e5;
constexpr double kLeastScale = 1e-2, kGreatestScale = 1e2;

// The points an element of each verb holds, looked up rather than switched on: an outline's verbs come in an
// order no branch predictor learns.
constexpr std::array<std::size_t, 5> kPointCounts = {1, 1, 2, 3, 0};
static_assert(static_cast<int>(gfx::Path::Verb::move) == 0 && static_cast<int>(gfx::Path::Verb::line) == 1 &&
              static_cast<int>(gfx::Path::Verb::quad) == 2 && static_cast<int>(gfx::Path::Verb::cubic) == 3 &&
              static_cast<int>(gfx::Path::Verb::close) == 4);
std::size_t pointCount(gfx::Path::Verb verb) { return kPointCounts[static_cast<std::size_t>(verb)]; }

// How far (pixels) a repeating stamp's points may lie from those of the stamp it repeats.
constexpr double kRepeatSlack = 1e-9;
// Repeats are remembered for this many placements of an outline at most.
constexpr std::size_t kRepeatsPerOutline = 4;

bool withinReach(double value) { return std::abs(value) <= kFarthest; }

// A coordinate (pixels, within reach) rounded to kKeySteps, halves away from zero, without a library call.
std::uint64_t key(double pixels) {
  const double steps = pixels * kKeySteps;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(steps + (steps < 0 ? -0.5 : 0.5)));
}

}  // namespace

StampMaskCache::StampMaskCache(const SampleGrid& grid, std::int64_t budget, KeptStampMasks* kept)
    : grid_(grid), budget_(budget), kept_(kept) {}

StampMaskCache::~StampMaskCache() = default;

bool StampMaskCache::shapeOf(const StampCrossings& stamp, const PixelBox& box, StampShape& shape) {
  if (!(grid_.scaleX >= kLeastScale && grid_.scaleX <= kGreatestScale && grid_.scaleY >= kLeastScale &&
        grid_.scaleY <= kGreatestScale && withinReach(grid_.left) && withinReach(grid_.top))) {
    return false;
  }
  const std::vector<gfx::Path::Element>& elements = stamp.outline().elements();
  shape.verbs.clear();
  shape.verbs.reserve(elements.size());
  shape.w = box.w;
  shape.h = box.h;
  shape.scaleX = grid_.scaleX;
  shape.scaleY = grid_.scaleY;
  // The verbs, the x and the y keys are hashed apart, each a chain of its own, and the three chains combined
  // at the end: one chain through every value waits on each step in turn.
  std::uint64_t verbHash = 0, xHash = 0, yHash = 0;
  // The outline's points in one run first: every element's three copied and the run moved on by the points
  // its verb holds, so that no loop below turns on the verbs.
  outlinePoints_.resize(3 * elements.size());
  std::size_t count = 0;
  for (const gfx::Path::Element& e : elements) {
    shape.verbs.push_back(e.verb);
    core::combineHash(verbHash, static_cast<std::uint64_t>(e.verb));
    gfx::Point* run = outlinePoints_.data() + count;
    run[0] = e.points[0];
    run[1] = e.points[1];
    run[2] = e.points[2];
    count += pointCount(e.verb);
  }
  shape.points.resize(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // The point of the placed path, to the bit.
    const gfx::Point p = stamp.placement().apply(outlinePoints_[i]);
    if (!withinReach(p.x) || !withinReach(p.y)) return false;  // NaN included
    const double x = (p.x - grid_.left) * grid_.scaleX - static_cast<double>(box.x0);
    const double y = (grid_.top - p.y) * grid_.scaleY - static_cast<double>(box.y0);
    shape.points[2 * i] = x;
    shape.points[2 * i + 1] = y;
    core::combineHash(xHash, key(x));
    core::combineHash(yHash, key(y));
  }
  std::uint64_t hash = 0;
  for (const std::uint64_t value : {static_cast<std::uint64_t>(box.w), static_cast<std::uint64_t>(box.h), verbHash,
                                    xHash, yHash}) {
    core::combineHash(hash, value);
  }
  shape.hash = hash;
  return true;
}

const StampMaskCache::Entry* StampMaskCache::find(const StampShape& shape) {
  const auto [first, last] = byHash_.equal_range(shape.hash);
  for (auto it = first; it != last; ++it) {
    if (sameShape(shape, it->second->shape)) return it->second;
  }
  return nullptr;
}

const StampMaskCache::Entry* StampMaskCache::adopt(std::shared_ptr<const Entry> entry) {
  if (!entry) return nullptr;
  const Entry* adopted = entry.get();
  byHash_.emplace(adopted->shape.hash, adopted);
  entries_.push_back(std::move(entry));
  return adopted;
}

const StampMaskCache::Entry* StampMaskCache::add(StampShape shape, const PixelBox& box, StampCrossings& crossings) {
  // Fill, danger and decisions, a byte a sample each (rows padded to 16), and a pointer a sample row and a
  // pixel row.
  const std::int64_t bytes = 3 * ((4 * box.w + 15) / 16 * 16) * 4 * box.h +
                             5 * box.h * static_cast<std::int64_t>(sizeof(const std::uint8_t*));
  if (held_ + bytes > budget_) return nullptr;
  auto entry = std::make_shared<Entry>();
  if (!remakeSampleMask(entry->mask, crossings.path(), crossings.get(), box, grid_)) return nullptr;
  ++counts_.made;
  held_ += bytes;
  entry->shape = std::move(shape);
  entry->box = box;
  entry->bytes = bytes;
  const GlyphSampleMask& mask = entry->mask;
  for (std::int64_t r = 0; r < mask.height; ++r) entry->fillRows.push_back(mask.pixels + r * mask.rowBytes);
  for (std::int64_t y = 0; y < box.h; ++y) entry->hitRows.push_back(mask.pixelHits(y));

  const double delta = kNearOutline / std::min(grid_.scaleX, grid_.scaleY);
  sampleColumns(grid_, box, sampleX_);
  std::vector<gfx::RowCrossings::Span> spans;
  for (std::int64_t r = 0; r < entry->mask.height; ++r) {
    crossings.get().nearRow(grid_.y(box.y0 + r / 4, static_cast<int>(r % 4)), delta, spans);
    const bool near = std::any_of(spans.begin(), spans.end(), [&](const gfx::RowCrossings::Span& span) {
      const auto column = std::lower_bound(sampleX_.begin(), sampleX_.end(), span.minX);
      return column != sampleX_.end() && *column <= span.maxX;
    });
    if (near) entry->nearRows.push_back(r);
  }
  if (kept_) kept_->keep(entry);
  return adopt(std::move(entry));
}

StampMaskCache::Use StampMaskCache::redoRows(const Entry& entry, const PixelBox& box, StampCrossings& crossings) {
  const GlyphSampleMask& mask = entry.mask;
  // A stamp that redoes no row reads the mask's own rows.
  if (entry.nearRows.empty()) return {&mask, entry.fillRows, entry.hitRows};
  rows_.assign(entry.fillRows.begin(), entry.fillRows.end());
  hitRows_.assign(entry.hitRows.begin(), entry.hitRows.end());
  sampleColumns(grid_, box, sampleX_);
  redone_.assign(entry.nearRows.size() * static_cast<std::size_t>(mask.rowBytes), 0);
  const auto rowY = [&](std::int64_t r) { return grid_.y(box.y0 + r / 4, static_cast<int>(r % 4)); };
  // Near rows are in increasing order, so falling in y.
  const gfx::PathCrossings& own = crossings.forRows(rowY(entry.nearRows.back()), rowY(entry.nearRows.front()));
  for (std::size_t k = 0; k < entry.nearRows.size(); ++k) {
    const std::int64_t r = entry.nearRows[k];
    std::uint8_t* out = redone_.data() + k * static_cast<std::size_t>(mask.rowBytes);
    exactSampleRow(own, rowY(r), sampleX_, row_, out);
    rows_[static_cast<std::size_t>(r)] = out;
  }
  counts_.rowsRedone += static_cast<std::int64_t>(entry.nearRows.size());
  // The pixel rows holding a redone sample row count their hits again (near rows are in increasing order).
  redoneHits_.resize(entry.nearRows.size() * static_cast<std::size_t>(box.w));
  std::size_t pixelRows = 0;
  for (std::size_t k = 0; k < entry.nearRows.size(); ++k) {
    const std::int64_t y = entry.nearRows[k] / 4;
    if (k > 0 && entry.nearRows[k - 1] / 4 == y) continue;
    std::uint8_t* out = redoneHits_.data() + pixelRows++ * static_cast<std::size_t>(box.w);
    sumPixelHits(rows_.data() + 4 * y, box.w, out);
    hitRows_[static_cast<std::size_t>(y)] = out;
  }
  return {&mask, rows_, hitRows_};
}

const StampMaskCache::Repeat* StampMaskCache::repeatFor(const PixelBox& box, const StampCrossings& stamp) const {
  const auto found = repeats_.find(stamp.sharedOutline().get());
  if (found == repeats_.end()) return nullptr;
  const gfx::Affine& m = stamp.placement();
  for (const Repeat& r : found->second) {
    if (r.a != m.a || r.b != m.b || r.c != m.c || r.d != m.d || r.box.w != box.w || r.box.h != box.h) continue;
    // Both stamps' points are worked out in the same steps from the same linear terms: they differ by the
    // moves in x and y below, plus at most a few roundings of the largest magnitude each step meets.
    const double moveX = (m.tx - r.tx) * grid_.scaleX - static_cast<double>(box.x0 - r.box.x0);
    const double moveY = (r.ty - m.ty) * grid_.scaleY - static_cast<double>(box.y0 - r.box.y0);
    const double magnitude =
        (r.reach + std::abs(r.tx) + std::abs(m.tx) + std::abs(r.ty) + std::abs(m.ty) + std::abs(grid_.left) +
         std::abs(grid_.top)) * std::max(grid_.scaleX, grid_.scaleY) +
        static_cast<double>(std::abs(r.box.x0) + std::abs(box.x0) + std::abs(r.box.y0) + std::abs(box.y0) + 1);
    const double rounding = 32 * DBL_EPSILON * magnitude;
    const bool samePhase = std::abs(moveX) + rounding <= kRepeatSlack && std::abs(moveY) + rounding <= kRepeatSlack;
    // Every placed point stays within reach, as shapeOf asks.
    const bool inReach = r.reach + std::abs(m.tx - r.tx) + std::abs(m.ty - r.ty) + 1e-6 <= kFarthest;
    if (!samePhase || !inReach) continue;
    // A second entry under the same key could be found first.
    if (!r.entry || byHash_.count(r.entry->shape.hash) != 1) return nullptr;
    return &r;
  }
  return nullptr;
}

void StampMaskCache::rememberRepeat(const PixelBox& box, const StampCrossings& stamp, const StampShape& shape,
                                    const Entry& entry) {
  std::vector<Repeat>& repeats = repeats_[stamp.sharedOutline().get()];
  if (repeats.size() >= kRepeatsPerOutline) return;
  const gfx::Affine& m = stamp.placement();
  Repeat repeat{stamp.sharedOutline(), m.a, m.b, m.c, m.d, m.tx, m.ty, box, 0, nullptr};
  // shapeOf left the outline's points in outlinePoints_.
  const std::size_t count = shape.points.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const gfx::Point p = outlinePoints_[i], placed = m.apply(p);
    repeat.reach = std::max({repeat.reach, std::abs(placed.x), std::abs(placed.y),
                             std::abs(m.a * p.x) + std::abs(m.c * p.y), std::abs(m.b * p.x) + std::abs(m.d * p.y)});
  }
  // Every point moved twice the slack away from the entry's stays the entry's shape and keeps its key (the
  // key rises with the coordinate); twice, so that rounding the moved point cannot take back a slack's worth.
  StampShape far = shape;
  bool certain = shape.hash == entry.shape.hash && shape.points.size() == entry.shape.points.size();
  for (std::size_t k = 0; certain && k < shape.points.size(); ++k) {
    const double x = shape.points[k];
    certain = std::abs(x) <= 1e6 && key(x - 2 * kRepeatSlack) == key(x + 2 * kRepeatSlack);
    far.points[k] = x + (x >= entry.shape.points[k] ? 2 * kRepeatSlack : -2 * kRepeatSlack);
  }
  if (certain && sameShape(far, entry.shape)) repeat.entry = &entry;
  repeats.push_back(std::move(repeat));
}

StampMaskCache::Use StampMaskCache::maskFor(const PixelBox& box, StampCrossings& crossings) {
  const bool repeatable = crossings.sharedOutline() != nullptr;
  if (const Repeat* repeat = repeatable ? repeatFor(box, crossings) : nullptr) {
    ++counts_.shared;
    ++counts_.repeated;
    return redoRows(*repeat->entry, box, crossings);
  }
  if (shapeOf(crossings, box, probe_)) {
    const Entry* entry = find(probe_);
    if (!entry && kept_) entry = adopt(kept_->find(probe_));
    if (entry) {
      if (repeatable) rememberRepeat(box, crossings, probe_, *entry);
      ++counts_.shared;
      return redoRows(*entry, box, crossings);
    }
    if (const Entry* made = add(std::move(probe_), box, crossings)) {
      if (repeatable) rememberRepeat(box, crossings, made->shape, *made);
      return {&made->mask, {}, {}};
    }
  }
  if (!remakeSampleMask(scratch_, crossings.path(), crossings.get(), box, grid_)) return {};
  ++counts_.made;
  return {&scratch_, {}, {}};
}

}  // namespace raster::UnhintedCoverage
