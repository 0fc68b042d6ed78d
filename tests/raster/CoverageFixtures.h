#pragma once
// Pages for the coverage step, written at test time, and the snapshots a render takes of them. Kept free of
// GoogleTest: the benchmark and the command-line checks use them too.

#include <memory>
#include <string>

#include <QImage>

#include "raster/RasterSnapshots.h"

namespace pdf {
class Reader;
}

namespace rastertest {

enum class CoveragePage {
  white,
  rectangles,  // black squares on whole pixels at 2 pixels per point, and edges at 3 and 4 of 8 sample columns
  hairlines,   // lines of width 0 and 0.05 pt at ten sub-pixel phases, across and down
  text,        // DejaVu Sans embedded as TrueType, 6 to 48 pt
  fills,       // large grey and coloured fills
  image,       // an RGB image scaled up
  rotated,     // /Rotate 90 over a square and text
  cropped,     // a crop box inside the media box, ink on both sides of it
};
inline constexpr CoveragePage kAllCoveragePages[] = {CoveragePage::white,  CoveragePage::rectangles,
                                                     CoveragePage::hairlines, CoveragePage::text,
                                                     CoveragePage::fills,  CoveragePage::image,
                                                     CoveragePage::rotated, CoveragePage::cropped};
// Where the hairline fixture draws its line of `width` at `phase` (0 to 9): x of the line down (from y 100 to
// 300), or y of the line across (from x 40 to 560), in points.
double hairlineAt(int phase, double width, bool across);

const char* coveragePageName(CoveragePage page);
std::string coveragePagePdf(CoveragePage page);

// An A4 page of body text in DejaVu Sans at 9 pt: about `glyphs` glyphs.
std::string textPagePdf(int glyphs);

// Drawing whose ink reaches past the geometry it names: mitred joins, square caps, a hairline, glyphs
// stroked with a wide pen, an extended shading and a tiling pattern. Letter size, DejaVu Sans.
std::string farInkPdf();

// Solid colours at the edges of what a one-byte palette holds: `colours` squares (up to 256) each in its own RGB
// colour (more than 249 do not fit beside the others), white painted over black, grey and CMYK fills, a coloured stroke, text and a
// clipped fill; with `translucent`, one fill at half opacity as well.
std::string manyColoursPdf(int colours, bool translucent = false);

// A box 300 x 120 pt with its lower left corner at (150, 500), painted by `boxContent` (content that paints
// it, such as "0.4 g 150 500 300 120 re f"), on a Letter page. With `textOnIt`, a line of white and a line of
// black text on the box's left half; with `textBeside`, a line of black text below the box. DejaVu Sans.
std::string darkBoxPdf(const std::string& boxContent, bool textOnIt, bool textBeside);
inline constexpr double kDarkBoxLeft = 150, kDarkBoxBottom = 500, kDarkBoxWidth = 300, kDarkBoxHeight = 120;

// A snapshot of page 1 over the bytes: bounds the crop box; a worker copy when asked.
raster::RasterPageSnapshot pageSnapshot(const std::string& pdfBytes, bool withWorkerDocument = false);

// A plain antialiased MuPDF render of the page's content at width x height pixels, clipped to the crop box.
QImage plainRender(const raster::RasterPageSnapshot& snapshot, int width, int height);

}  // namespace rastertest
