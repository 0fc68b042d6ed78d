#pragma once
// Generated documents whose pages tell themselves apart: each page is white with one black bar across its
// foot, as tall as the page asks. Bars sit on whole points, so every render shows them with sharp rows.

#include <memory>
#include <string>
#include <vector>

#include "platform/pdf/Document.h"
#include "raster/RasterImage.h"

namespace rastercache::testing {

// The content stream of a page with a bar `barHeight` points tall.
std::string barContents(int barHeight);
// One page of width x height points per bar height.
std::string barPagesPdf(const std::vector<int>& barHeights, int width = 600, int height = 800);
// Replaces the page's content streams of the live document with `contents`: an edit of the page.
void replaceContents(pdf::Document& document, int pageIndex, const std::string& contents);
// How many rows of the image are dark at their middle pixel: the bar's height in pixels.
int darkRows(const raster::RasterImage& image);

}  // namespace rastercache::testing
