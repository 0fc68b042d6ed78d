#pragma once
// Fixture of the include-order check: an editor header, which includes the raster layer below it.

#include "raster/PageTiles.h"
