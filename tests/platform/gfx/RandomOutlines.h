#pragma once
// Random outlines for property tests of point-in-outline code, and an independent winding number to hold
// them to. Kept free of GoogleTest: the raster tests use them too.

#include <random>

#include "platform/gfx/Path.h"

namespace gfxtest {

// One to three subpaths of lines, quadratics and cubics with points in [0, 100] x [0, 100], in either
// orientation, some closed and some left open, then mapped through a random rotation, shear and scale.
gfx::Path randomOutline(std::mt19937& random);

// The winding number at p of the outline flattened into `steps` lines per curve (every subpath closed),
// and the distance from p to that flattened outline.
struct BruteForceWinding {
  int winding = 0;
  double distance = 0;
};
BruteForceWinding bruteForceWinding(const gfx::Path& path, gfx::Point p, int steps = 256);

}  // namespace gfxtest
