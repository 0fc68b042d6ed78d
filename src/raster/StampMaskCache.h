// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The sample masks of one unhinted paint, shared between stamps of the same shape. A page shows a few dozen
// glyphs thousands of times, each placed on the pixel grid: a glyph at the same size, transform and
// sub-pixel phase has the same outline at the same place in its box, and so the same samples inside.
//
// The same only up to rounding: the outlines of two such stamps differ by a hair, and a sample lying on
// (or within that hair of) the outline could be answered either way. So a mask made for the first stamp
// also records which of its sample rows hold a sample that close to the outline; every later stamp of the
// shape gets those rows from its own exact test, and all others from the shared mask. The answers are then
// the stamp's own exact ones, sample for sample. Masks of past paints, kept by KeptStampMasks, are used the
// same way.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/Path.h"
#include "platform/gfx/PathCrossings.h"
#include "raster/GlyphSampleMask.h"
#include "raster/KeptStampMasks.h"

namespace raster::UnhintedCoverage {

// A stamp's outline placed in page space and its row crossings, each made only when something asks for them:
// a stamp whose mask is shared needs neither, or its crossings for a few rows.
class StampCrossings {
 public:
  StampCrossings(const gfx::Path& outline, const gfx::Affine& placement) : outline_(outline), placement_(placement) {}
  // A stamp whose outline is shared: its lookup may repeat that of an earlier stamp of the outline.
  StampCrossings(std::shared_ptr<const gfx::Path> outline, const gfx::Affine& placement)
      : outline_(*outline), placement_(placement), shared_(std::move(outline)) {}
  const gfx::Path& outline() const { return outline_; }
  const std::shared_ptr<const gfx::Path>& sharedOutline() const { return shared_; }
  const gfx::Affine& placement() const { return placement_; }
  const gfx::Path& path() {
    if (!path_) path_.emplace(outline_.transformed(placement_));
    return *path_;
  }
  const gfx::PathCrossings& get() {
    if (!crossings_) crossings_.emplace(path());
    return *crossings_;
  }
  const gfx::PathCrossings* made() const { return crossings_ ? &*crossings_ : nullptr; }
  // Crossings that answer only rows from minY to maxY (the whole path's, when those are made): what a stamp
  // sharing a mask needs for the few rows it tests itself.
  const gfx::PathCrossings& forRows(double minY, double maxY) {
    if (crossings_) return *crossings_;
    if (!rows_) rows_.emplace(path(), minY, maxY);
    return *rows_;
  }

 private:
  const gfx::Path& outline_;
  const gfx::Affine placement_;
  std::shared_ptr<const gfx::Path> shared_;
  std::optional<gfx::Path> path_;
  std::optional<gfx::PathCrossings> crossings_;
  std::optional<gfx::PathCrossings> rows_;
};

class StampMaskCache {
 public:
  // Bytes of masks kept at most; stamps of shapes past it get a mask of their own, made each time.
  static constexpr std::int64_t kDefaultBudget = 16 << 20;

  // `kept`, when given, lends masks of past paints and keeps the ones this cache makes.
  explicit StampMaskCache(const SampleGrid& grid, std::int64_t budget = kDefaultBudget, KeptStampMasks* kept = nullptr);
  ~StampMaskCache();
  StampMaskCache(const StampMaskCache&) = delete;
  StampMaskCache& operator=(const StampMaskCache&) = delete;

  struct Use {
    const GlyphSampleMask* mask = nullptr;  // null: no mask could be had
    // Per sample row, the stamp's exact answers, when the mask was made for another stamp (its minX and minY
    // are that stamp's); empty when the mask's own fill is the stamp's.
    std::span<const std::uint8_t* const> exactRows;
    // Per pixel row of the box, how many samples of each pixel those answers set (the mask's pixelHits with
    // the rows the stamp redid summed again); empty when the mask's own are the stamp's.
    std::span<const std::uint8_t* const> hitRows;
  };
  // The mask for the stamp's box; valid until the next call.
  Use maskFor(const PixelBox& box, StampCrossings& stamp);

  struct Counts {
    std::int64_t made = 0;        // masks made (kept or not)
    std::int64_t shared = 0;      // stamps given a mask made for another
    std::int64_t rowsRedone = 0;  // sample rows those stamps tested themselves
    std::int64_t repeated = 0;    // shared ones whose lookup repeated an earlier stamp's
  };
  const Counts& counts() const { return counts_; }

 private:
  using Entry = SharedStampMask;
  // The stamp's shape into `into` (its buffers reused); false when the stamp is not to be shared.
  bool shapeOf(const StampCrossings& stamp, const PixelBox& box, StampShape& into);
  const Entry* find(const StampShape& shape);
  const Entry* adopt(std::shared_ptr<const Entry> entry);
  const Entry* add(StampShape shape, const PixelBox& box, StampCrossings& stamp);
  // The stamp's use of a mask made for another of its shape: the rows near the outline tested again.
  Use redoRows(const Entry& entry, const PixelBox& box, StampCrossings& crossings);

  // An earlier stamp's lookup that later stamps of its outline may repeat without making their shapes: a
  // stamp with the same linear placement and box size whose translation moves the outline by the same whole
  // pixels as its box (the same sub-pixel phase, to within kRepeatSlack) has every point within that slack
  // of the earlier stamp's, and so finds the same entry. Held only where that is certain for any point so
  // near: each point's key the same, and still the entry's shape. `entry` null: not certain, do not repeat.
  struct Repeat {
    std::shared_ptr<const gfx::Path> outline;  // held, so that its address names it throughout
    double a = 0, b = 0, c = 0, d = 0, tx = 0, ty = 0;
    PixelBox box;
    double reach = 0;  // the greatest size of a placed coordinate or of a sum of linear terms (points)
    const Entry* entry = nullptr;
  };
  const Repeat* repeatFor(const PixelBox& box, const StampCrossings& stamp) const;
  // Called after the stamp's lookup found (or made) `entry` for the shape in `shape`.
  void rememberRepeat(const PixelBox& box, const StampCrossings& stamp, const StampShape& shape, const Entry& entry);

  SampleGrid grid_;
  std::int64_t budget_;
  KeptStampMasks* kept_;
  std::int64_t held_ = 0;  // bytes of the masks this cache made
  std::vector<std::shared_ptr<const Entry>> entries_;
  std::unordered_multimap<std::uint64_t, const Entry*> byHash_;
  GlyphSampleMask scratch_;  // the mask of a stamp that is not kept
  StampShape probe_;         // the shape of the stamp asked about
  // The rows handed out for a shared mask, and the stamp's own answers for the rows it redoes.
  std::vector<const std::uint8_t*> rows_;
  std::vector<std::uint8_t> redone_;
  std::vector<const std::uint8_t*> hitRows_;
  std::vector<std::uint8_t> redoneHits_;
  std::vector<double> sampleX_;
  std::vector<gfx::Point> outlinePoints_;  // the points of the outline asked about, in order
  gfx::RowCrossings row_;
  std::unordered_map<const gfx::Path*, std::vector<Repeat>> repeats_;
  Counts counts_;
};

}  // namespace raster::UnhintedCoverage
