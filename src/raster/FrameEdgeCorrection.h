// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The frame-edge pass: a thick dark frame line running a little inside a page edge of the raster is found,
// checked to run consistently along the edge and redrawn as solid near-black with clean white on both
// sides; then light-grey fringes directly below thin dark horizontal lines are whitened anywhere.
//
// Every length is stated in pixels at 2 pixels per point and scaled to the render (scaledPixelCount), except
// the fewest sampled positions, which is a count.

#include <cstdint>
#include <functional>
#include <optional>

#include "raster/FrameEdges.h"
#include "raster/RasterImage.h"

namespace raster::FrameEdgeCoverage {

struct Lengths {
  std::int64_t minimumSide = 80;     // the image must be wider and higher than this
  std::int64_t scanDepth = 48;       // a frame line must begin within this depth
  std::int64_t endMargin = 36;       // sampling leaves this much free at each end of the edge
  std::int64_t samplingStep = 4;     // between sampled positions
  std::int64_t detectionMinRun = 10; // shortest dark run that counts as a sample
  std::int64_t repairMinRun = 4;     // shortest dark run that is repaired
  std::int64_t maximumRun = 28;      // longest dark run, detected or repaired
  std::int64_t agreement = 2;        // samples within this depth of the median agree
  std::int64_t repairTolerance = 8;  // positions repaired only within this depth of the median
  std::int64_t minimumSamples = 20;  // fewest sampled positions (a count, never scaled)

  static Lengths atScale(double scale);
};

// The median depth at which a consistent frame line begins along `edge` (one edge bit); nothing when there
// is none. Pixels are RGBA, rows packed.
std::optional<std::int64_t> detectFrameLine(const std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                                            Edges edge, const Lengths& lengths);
// Repaints the line found at `depth` along `edge`, in place.
void repairFrameLine(std::uint8_t* pixels, std::int64_t width, std::int64_t height, Edges edge, std::int64_t depth,
                     const Lengths& lengths);
// Whitens grey fringe pixels below thin dark lines, in place, as a pass top to bottom would; the rows are
// looked through on `workers` threads. Images under 5 rows are left.
void cleanGreyFringe(std::uint8_t* pixels, std::int64_t width, std::int64_t height, int workers = 1);

// The pass over the requested edges (top, bottom, left, right, in that order). Nothing, the caller keeping
// its image, when no edge is asked for, the job is already cancelled, the image is not larger than the
// minimum side at this scale or no memory can be had. A cancellation seen between edges ends the pass with
// the copy as it stands and no fringe clean-up. The fringe clean-up runs on `workers` threads.
std::optional<RasterImage> apply(const RasterImage& image, Edges edges, const std::function<bool()>& isCancelled,
                                 double scale, int workers = 1);
// The same pass changing an image that is its pixels' only owner in its own buffer (see PassCopy).
std::optional<RasterImage> apply(RasterImage&& image, Edges edges, const std::function<bool()>& isCancelled,
                                 double scale, int workers = 1);

}  // namespace raster::FrameEdgeCoverage
