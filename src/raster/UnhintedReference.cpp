#include "raster/UnhintedReference.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

#include "platform/core/Log.h"
#include "platform/gfx/FilteredFills.h"
#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Context.h"
#include "platform/mupdf/Guard.h"
#include "raster/BandOverlays.h"
#include "raster/GlyphSampleMask.h"
#include "raster/HeldScratch.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/StampBoxes.h"
#include "raster/TextFill.h"

namespace raster::UnhintedCoverage {
namespace {

using SampleWords::bytesAt;

// How far a drawn glyph's origin may lie from its stamp's, in pixels.
constexpr double kOriginTolerance = 1.0 / 20;
// Rows of the reference drawn at a time.
constexpr std::int64_t kBandRows = 256;

// The stamps by glyph and the whole pixel their origin lies in.
class StampIndex {
 public:
  StampIndex(const std::vector<Stamp>& stamps, const gfx::Rect& rect, double scaleX, double scaleY)
      : slots_(std::bit_ceil(2 * stamps.size() + 1)),
        slotShift_(64 - std::countr_zero(slots_.size())),
        matched_(stamps.size(), 0) {
    origins_.reserve(stamps.size());
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      const gfx::Point origin{(stamps[i].origin.x - rect.minX()) * scaleX, (rect.maxY() - stamps[i].origin.y) * scaleY};
      origins_.push_back(origin);
      if (const auto key = keyOf(stamps[i].glyph, std::floor(origin.x), std::floor(origin.y))) {
        std::size_t slot = firstSlot(*key);
        while (slots_[slot].stamp != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = {*key, i};
      }
    }
  }

  // Marks every stamp the drawn glyph matches; whether there was one. Never throws.
  bool match(int glyph, fz_point at) noexcept {
    bool any = false;
    const double x = at.x, y = at.y;
    for (const double cx : {std::floor(x - kOriginTolerance), std::floor(x + kOriginTolerance)}) {
      for (const double cy : {std::floor(y - kOriginTolerance), std::floor(y + kOriginTolerance)}) {
        const auto key = keyOf(glyph, cx, cy);
        if (!key) continue;
        for (std::size_t slot = firstSlot(*key); slots_[slot].stamp != kEmpty; slot = (slot + 1) & (slots_.size() - 1)) {
          if (slots_[slot].key != *key) continue;
          const gfx::Point o = origins_[slots_[slot].stamp];
          if (std::abs(o.x - x) <= kOriginTolerance && std::abs(o.y - y) <= kOriginTolerance) {
            matched_[slots_[slot].stamp] = 1;
            any = true;
          }
        }
        if (std::floor(y - kOriginTolerance) == std::floor(y + kOriginTolerance)) break;
      }
      if (std::floor(x - kOriginTolerance) == std::floor(x + kOriginTolerance)) break;
    }
    return any;
  }

  bool matched(std::size_t i) const { return matched_[i] != 0; }

 private:
  // Cells far outside any image are not indexed.
  static std::optional<std::uint64_t> keyOf(int glyph, double cellX, double cellY) {
    if (!(std::abs(cellX) < (1 << 23)) || !(std::abs(cellY) < (1 << 23)) || glyph < 0 || glyph > 0xFFFF)
      return std::nullopt;
    const auto x = static_cast<std::uint64_t>(static_cast<std::int64_t>(cellX) + (1 << 23));
    const auto y = static_cast<std::uint64_t>(static_cast<std::int64_t>(cellY) + (1 << 23));
    return (static_cast<std::uint64_t>(glyph) << 48) | (x << 24) | y;
  }

  // A page's thousands of glyphs each look up their cells: an open-addressed table of at most half its size
  // (linear probing, a slot per stamp) keeps that to a few adjacent reads, where a node-based map chased
  // pointers for every one.
  static constexpr std::size_t kEmpty = SIZE_MAX;
  struct Slot {
    std::uint64_t key = 0;
    std::size_t stamp = kEmpty;
  };
  // The product's top bits, which every bit of the key reaches.
  std::size_t firstSlot(std::uint64_t key) const {
    return slotShift_ >= 64 ? 0 : static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> slotShift_);
  }

  std::vector<Slot> slots_;
  int slotShift_;
  std::vector<gfx::Point> origins_;
  std::vector<char> matched_;
};

// A fill colour the glyph pass restamps, by the same plain conversion the text interpreter uses.
bool nearBlack(fz_context* ctx, fz_colorspace* cs, const float* color) {
  if (!cs || !color) return false;
  switch (fz_colorspace_type(ctx, cs)) {
    case FZ_COLORSPACE_GRAY: return TextFill::gray(color[0]).isNearBlack();
    case FZ_COLORSPACE_RGB: return TextFill::rgb(color[0], color[1], color[2]).isNearBlack();
    case FZ_COLORSPACE_BGR: return TextFill::rgb(color[2], color[1], color[0]).isNearBlack();
    case FZ_COLORSPACE_CMYK: return TextFill::cmyk(color[0], color[1], color[2], color[3]).isNearBlack();
    default: return false;
  }
}

struct Filter {
  fz_context* ctx;
  StampIndex* index;
  // While the overlays are drawn: replayed values are drawn in a softened black, and their stamps were
  // chosen by the replay's own colour.
  bool anyColour = false;
};

bool leaveOut(void* arg, int glyph, fz_point origin, fz_colorspace* cs, const float* color) {
  auto* filter = static_cast<Filter*>(arg);
  return (filter->anyColour || nearBlack(filter->ctx, cs, color)) && filter->index->match(glyph, origin);
}

// The filter answers by its colour rule: fills are remembered per rule.
void setAnyColour(Filter& filter, gfx::FilteredFills& fills, bool anyColour) {
  filter.anyColour = anyColour;
  fills.setMode(anyColour ? 1 : 0);
}

bool isWhite(const unsigned char* rgb) { return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255; }

// Whether the 64 pixels (192 bytes) from rgb are all white: one pass of word ANDs the compiler widens.
bool allWhite64(const unsigned char* rgb) {
  std::uint64_t all = ~std::uint64_t{0};
  for (int k = 0; k < 24; ++k) all &= bytesAt(rgb + 8 * k);
  return all == ~std::uint64_t{0};
}

// The bands of `bandRows` rows a stamp's paint can reach: the rows of its box and two more either way (more
// than any rounding between the paint's scales and these). When a stamp has no box (it lies wholly outside the
// image, and its text may then be drawn only in bands no box reaches), every band counts as reached.
class ReachedBands {
 public:
  ReachedBands(const std::vector<Stamp>& stamps, StampBoxes& boxes, std::int64_t height, std::int64_t bandRows)
      : bandRows_(bandRows), reached_(static_cast<std::size_t>((height + bandRows - 1) / bandRows), 0) {
    for (const Stamp& stamp : stamps) {
      const std::optional<PixelBox> box = boxes.of(stamp);
      if (!box) {
        std::fill(reached_.begin(), reached_.end(), 1);
        return;
      }
      const std::int64_t first = std::max<std::int64_t>(box->y0 - 2, 0) / bandRows;
      const std::int64_t last = std::min(box->y0 + box->h + 1, height - 1) / bandRows;
      for (std::int64_t band = first; band <= last; ++band) reached_[static_cast<std::size_t>(band)] = 1;
    }
  }

  // Whether the band from row `top` is reached.
  bool reached(std::int64_t top) const { return reached_[static_cast<std::size_t>(top / bandRows_)] != 0; }

 private:
  std::int64_t bandRows_;
  std::vector<char> reached_;
};

}  // namespace

std::optional<PaintableArea> paintableArea(const PageRasterizer::BandPage& page, const gfx::Rect& rect,
                                                      std::int64_t width, std::int64_t height,
                                                      std::vector<Stamp>& stamps, double paintGrowth) {
  if (width < 1 || height < 1 || width > INT_MAX / 4 || height > INT_MAX / 4 || !(rect.width > 0) ||
      !(rect.height > 0)) {
    return std::nullopt;
  }
  const double scaleX = static_cast<double>(width) / rect.width, scaleY = static_cast<double>(height) / rect.height;
  StampIndex index(stamps, rect, scaleX, scaleY);
  const fz_matrix userToPixels{static_cast<float>(scaleX), 0, 0, static_cast<float>(-scaleY),
                               static_cast<float>(-rect.minX() * scaleX),
                               static_cast<float>(rect.maxY() * scaleY)};
  try {
    // Drawn a band at a time into one small buffer: a page-sized pixmap would cost more in fresh memory
    // than the drawing itself, and the display lists are made to be drawn in bands. The buffer is the
    // render's scratch buffer, kept between renders: one of its own would be mapped afresh for every page
    // (each band is cleared as it is drawn).
    const std::int64_t bandRows = std::min(height, kBandRows);
    RasterOwnedImage::HeldScratch band(static_cast<std::size_t>(bandRows * width * 3));
    if (!band.address()) return std::nullopt;
    PaintableArea paintable(width, height);
    Filter filter{mupdf::context(), &index};
    // The bands draw the same text objects by the same transform: each is filtered once, for the first
    // band it reaches (matching a glyph again marks the same stamps).
    gfx::FilteredFills filteredFills(mupdf::context());
    gfx::RelayOptions options;
    options.fillFilter = {leaveOut, &filter};
    options.filteredFills = &filteredFills;
    StampBoxes boxes(rect, scaleX, scaleY, paintGrowth, width, height);
    const ReachedBands reach(stamps, boxes, height, bandRows);
    for (std::int64_t top = 0; top < height; top += bandRows) {
      if (!reach.reached(top)) continue;
      const std::int64_t rows = std::min(bandRows, height - top);
      const fz_irect box{0, static_cast<int>(top), static_cast<int>(width), static_cast<int>(top + rows)};
      mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* c) {
        fz_pixmap* p = fz_new_pixmap_with_bbox_and_data(c, fz_device_rgb(c), box, nullptr, 0, band.address());
        fz_clear_pixmap_with_value(c, p, 255);
        return p;
      }));
      mupdf::DeviceRef draw = mupdf::DeviceRef::adopt(
          mupdf::guarded([&](fz_context* c) { return fz_new_draw_device(c, fz_identity, pixmap.get()); }));
      mupdf::DeviceRef relay = mupdf::DeviceRef::adopt(
          mupdf::guarded([&](fz_context* c) { return gfx::newRelayDevice(c, draw.get(), options); }));
      const fz_rect area = fz_rect_from_irect(box);
      setAnyColour(filter, filteredFills, false);
      PageRasterizer::drawBandPage(relay.get(), userToPixels, area, page);
      setAnyColour(filter, filteredFills, true);
      PageRasterizer::drawBandOverlays(relay.get(), userToPixels, area, page);
      mupdf::guarded([&](fz_context* c) { fz_close_device(c, relay.get()); });
      const unsigned char* samples = band.address();
      for (std::int64_t y = 0; y < rows; ++y) {
        const unsigned char* row = samples + y * width * 3;
        const std::int64_t rowStart = (top + y) * width;
        std::int64_t x = 0;
        // Mostly white paper: sixty-four pixels at a time where they are all white, else eight (24 bytes).
        for (; x + 8 <= width; x += 8) {
          const unsigned char* p = row + 3 * x;
          if (x % 64 == 0 && x + 64 <= width && allWhite64(p)) {
            paintable.setRun(rowStart + x, 64);
            x += 56;
            continue;
          }
          if ((bytesAt(p) & bytesAt(p + 8) & bytesAt(p + 16)) == ~std::uint64_t{0}) {
            paintable.setRun(rowStart + x, 8);
            continue;
          }
          for (int k = 0; k < 8; ++k)
            if (isWhite(p + 3 * k)) paintable.set(rowStart + x + k);
        }
        for (; x < width; ++x)
          if (isWhite(row + 3 * x)) paintable.set(rowStart + x);
      }
    }
    // The matched stamps closed up in place, in their order: a second vector would be fresh memory.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      if (!index.matched(i)) continue;
      if (kept != i) stamps[kept] = std::move(stamps[i]);
      ++kept;
    }
    stamps.erase(stamps.begin() + static_cast<std::ptrdiff_t>(kept), stamps.end());
    return paintable;
  } catch (const std::exception& error) {
    qCInfo(lcRasterMemory, "unhinted reference of the page failed: %s", error.what());
    return std::nullopt;
  }
}

}  // namespace raster::UnhintedCoverage
