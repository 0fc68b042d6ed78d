#include "raster/AliasedTextPass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <exception>
#include <type_traits>
#include <utility>

#include "forms/FontDocumentScope.h"
#include "platform/core/Log.h"
#include "platform/core/ParallelFor.h"
#include "platform/gfx/AntialiasScope.h"
#include "platform/gfx/GlyphOutlineCache.h"
#include "raster/BandTarget.h"
#include "raster/ChannelSpreads.h"
#include "raster/LargePages.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/RasterOwnedImage.h"

namespace raster {
namespace {

constexpr int kPixelCentreLevel = 9;  // MuPDF fills each sample whose centre is inside a shape
constexpr std::int64_t kSampleBytes = 4;

// Page space to the samples of the whole output, y down; shifted like the coverage step's samples so that
// edges on whole pixels fall clear of sample centres.
fz_matrix userToAliasedSamples(const gfx::Rect& rect, std::int64_t width, std::int64_t height) {
  const double shift = 0.02 * kAliasedSamples;
  const double sampleHeight = static_cast<double>(height * kAliasedSamples);
  const double sx = static_cast<double>(width * kAliasedSamples) / rect.width;
  const double sy = sampleHeight / rect.height;
  return fz_matrix{static_cast<float>(sx), 0, 0, static_cast<float>(-sy),
                   static_cast<float>(-rect.minX() * sx + shift),
                   static_cast<float>(sampleHeight + rect.minY() * sy + shift)};
}

// Sample rows of one band: [top, bottom) are drawn, [ownTop, ownBottom) are read.
struct AliasedBandRows {
  std::int64_t top, ownTop, ownBottom, bottom;
};

// Draws the band's sample rows of the page into `buffer` (already paper), clipped to `clip`. The window always
// spans all of [top, bottom), as the sample a shape leaves depends on the window's edges; glyphs wholly
// outside the band's own rows are left out, as nothing there is read. False when the palette could not stand
// for a drawing call.
bool drawAliasedBand(const PageRasterizer::BandPage& page, const fz_matrix& matrix, const fz_irect& clip,
                     std::uint8_t* buffer, std::size_t stride, const AliasedBandRows& rows,
                     PageRasterizer::SampleFormat format, const PageRasterizer::PagePalette* palette,
                     gfx::GlyphOutlineCache& outlines, PageRasterizer::GlyphMaskStore* masks) {
  const fz_irect window = fz_intersect_irect(
      clip, fz_irect{clip.x0, static_cast<int>(rows.top), clip.x1, static_cast<int>(rows.bottom)});
  if (fz_is_empty_irect(window)) return true;
  const fz_rect ownRows{static_cast<float>(window.x0), static_cast<float>(rows.ownTop),
                        static_cast<float>(window.x1), static_cast<float>(rows.ownBottom)};
  gfx::AntialiasScope aliased(kPixelCentreLevel);
  return PageRasterizer::drawBandSamples(
      buffer, stride, rows.top, window, format, palette,
      {ownRows, &outlines, masks, static_cast<std::int32_t>(kAliasedSamples)},
      [&](fz_device* device, const fz_rect& samples) { PageRasterizer::drawBandPage(device, matrix, samples, page); });
}

// A sample's share of its pixel's tally: 1 when dark, plus kColouredWeight when coloured. Sixteen dark samples
// weigh less than one coloured one, so one sum tells how many are dark and whether any is coloured.
constexpr int kColouredWeight = 32;
static_assert(kAliasedSamples * kAliasedSamples < kColouredWeight);
std::uint8_t sampleWeight(const std::uint8_t* rgb) {
  return static_cast<std::uint8_t>((isDarkSample(rgb) ? 1 : 0) + (isColouredSample(rgb) ? kColouredWeight : 0));
}

// How the band buffer holds its samples: RGBA, or palette indices read through a table of their weights.
struct AliasedLayout {
  PageRasterizer::SampleFormat format = PageRasterizer::SampleFormat::rgba;
  std::size_t stride = 0;    // bytes of a sample row
  std::uint8_t paper = 255;  // the byte every sample starts as
  std::array<std::uint8_t, PageRasterizer::PagePalette::kMaxColours> indexWeights{};

  template <PageRasterizer::SampleFormat Format>
  int weight(const std::uint8_t* sample) const {
    return Format == PageRasterizer::SampleFormat::rgba ? sampleWeight(sample) : indexWeights[*sample];
  }
};

AliasedLayout rgbaLayout(std::int64_t width) {
  return {PageRasterizer::SampleFormat::rgba, static_cast<std::size_t>(width * kAliasedSamples * kSampleBytes), 255,
          {}};
}

AliasedLayout indexedLayout(std::int64_t width, const PageRasterizer::PagePalette& palette) {
  AliasedLayout layout{PageRasterizer::SampleFormat::indexed, static_cast<std::size_t>(width * kAliasedSamples), 0,
                       {}};
  for (int index = 0; index < palette.size(); ++index)
    layout.indexWeights[index] = sampleWeight(palette.samples() + index * 4);
  return layout;
}

// The band buffer: the shared scratch buffer, given back on every path. A fresh one is mapped in whole large
// pages: it is written throughout by the first band.
class BandBuffer {
 public:
  explicit BandBuffer(std::size_t byteCount) : scratch_(RasterOwnedImage::takeScratch(wholeLargePages(byteCount))) {}
  ~BandBuffer() { RasterOwnedImage::giveScratch(scratch_); }
  BandBuffer(const BandBuffer&) = delete;
  BandBuffer& operator=(const BandBuffer&) = delete;

  // Trades the buffer for one of byteCount bytes; false when none can be had.
  bool renew(std::size_t byteCount) {
    RasterOwnedImage::giveScratch(std::exchange(scratch_, {}));
    scratch_ = RasterOwnedImage::takeScratch(wholeLargePages(byteCount));
    return scratch_.address;
  }
  std::uint8_t* data() const { return scratch_.address; }
  // Whether every byte is 0, as a buffer new to this render is.
  bool zeroed() const { return scratch_.zeroed; }

 private:
  RasterOwnedImage::Scratch scratch_;
};

// What the band workers share. Each claims the next band, draws it into its own buffer and writes that
// band's rows of the coverage, which no other band touches.
struct AliasedJob {
  const PageRasterizer::BandPage& page;
  std::int64_t width;
  std::int64_t height;
  AliasedBandPlan plan;
  const std::vector<gfx::Rect>& placements;
  gfx::Rect renderRect;
  const PageRasterizer::PagePalette* palette;
  const std::function<bool()>& isCancelled;
  AliasedCoverage& coverage;
  fz_matrix matrix;
  fz_irect clip;
  std::optional<core::Uuid> fontOwner;  // named on each worker's thread while it draws
  gfx::GlyphOutlineCache& outlines;     // the glyphs' outlines and placements, shared by the workers
  PageRasterizer::GlyphMaskStore* masks;  // the glyphs' masks, shared by the workers; none: outlines only
  std::atomic<std::int64_t> nextRow{0};
  std::atomic<bool> failed{false};
};

// Bytes of one sample row of `Pixels` pixels.
template <PageRasterizer::SampleFormat Format, std::int64_t Pixels>
constexpr std::size_t kRunBytes = Pixels * kAliasedSamples * PageRasterizer::sampleBytes(Format);

// Puts the 4 sample rows of `Pixels` pixels back to paper.
template <PageRasterizer::SampleFormat Format, std::int64_t Pixels>
void repaperSamples(std::uint8_t* samples, std::size_t stride) {
  constexpr std::uint8_t paper = Format == PageRasterizer::SampleFormat::indexed ? 0 : 255;
  for (std::int64_t sy = 0; sy < kAliasedSamples; ++sy)
    std::memset(samples + sy * stride, paper, kRunBytes<Format, Pixels>);
}

// Sixteen bytes taken at once, or as four words: folding a run takes a few vector instructions.
using ByteBlock = std::uint8_t __attribute__((vector_size(16)));
using WordBlock = std::uint32_t __attribute__((vector_size(16)));

// Bit p set where pixel p of the `Pixels` pixels from `samples` has a sample that is not paper. Each column's
// 4 sample rows are folded into one, non-zero where a sample is not paper: indices are OR'd (paper is 0), RGBA
// bytes AND'd and inverted (paper is 255). The folded words are tested in registers, a lane a word.
template <PageRasterizer::SampleFormat Format, std::int64_t Pixels>
std::uint32_t drawnPixels(const std::uint8_t* samples, std::size_t stride) {
  constexpr std::size_t bytes = kRunBytes<Format, Pixels>;
  constexpr std::size_t pixelBytes = kRunBytes<Format, 1>;
  static_assert(kAliasedSamples == 4 && Pixels <= 32);
  using Word = std::conditional_t<bytes % sizeof(ByteBlock) == 0, ByteBlock, std::uint32_t>;
  const auto fold = [stride](const std::uint8_t* column) {
    Word r0, r1, r2, r3;
    std::memcpy(&r0, column, sizeof r0);
    std::memcpy(&r1, column + stride, sizeof r1);
    std::memcpy(&r2, column + 2 * stride, sizeof r2);
    std::memcpy(&r3, column + 3 * stride, sizeof r3);
    if constexpr (Format == PageRasterizer::SampleFormat::indexed)
      return Word(r0 | r1 | r2 | r3);
    else
      return Word(~(r0 & r1 & r2 & r3));
  };
  if constexpr (std::is_same_v<Word, std::uint32_t>) {
    static_assert(bytes == pixelBytes);
    return fold(samples) != 0 ? 1 : 0;
  } else {
    static_assert(pixelBytes == sizeof(std::uint32_t) || pixelBytes == sizeof(ByteBlock));
    using Lanes = std::int32_t __attribute__((vector_size(16)));
    constexpr std::size_t blocks = bytes / sizeof(ByteBlock);
    std::array<WordBlock, blocks> folded;
    WordBlock any{};
    for (std::size_t block = 0; block < blocks; ++block) {
      folded[block] = std::bit_cast<WordBlock>(fold(samples + block * sizeof(ByteBlock)));
      any |= folded[block];
    }
    // Most runs of a text page are paper throughout.
    if ((any[0] | any[1] | any[2] | any[3]) == 0) return 0;
    // Each non-zero word lends its pixel's bit: four pixels of indices a block, or one RGBA pixel.
    constexpr Lanes firstBits = pixelBytes == sizeof(std::uint32_t) ? Lanes{1, 2, 4, 8} : Lanes{1, 1, 1, 1};
    constexpr int pixelsPerBlock = sizeof(ByteBlock) / pixelBytes;
    Lanes bits{};
    for (std::size_t block = 0; block < blocks; ++block)
      bits |= (folded[block] != 0) & (firstBits << static_cast<int>(block * pixelsPerBlock));
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
    return static_cast<std::uint32_t>(bits[0]);
  }
}

// The aliased steps of a pixel by its dark samples.
using StepTable = std::array<std::uint8_t, kAliasedSamples * kAliasedSamples + 1>;
const StepTable& stepsByDarkSamples() {
  static const StepTable steps = [] {
    StepTable table{};
    for (int dark = 0; dark < static_cast<int>(table.size()); ++dark)
      table[dark] = static_cast<std::uint8_t>(aliasedStepsForSamples(dark));
    return table;
  }();
  return steps;
}

// Pixel (x, y), some of whose samples from `samples` are not paper: its level and marks, over the paper ones
// its row was given. Its samples are left as they are. Kept inline: a call per pixel cost a fifth of it.
template <PageRasterizer::SampleFormat Format>
[[gnu::always_inline]] inline void reducePixel(AliasedJob& job, const AliasedLayout& layout, std::uint8_t* samples,
                                               std::int64_t x, std::int64_t y, const StepTable& stepsOf) {
  constexpr std::size_t sampleBytes = PageRasterizer::sampleBytes(Format);
  int tally = 0;
  for (std::int64_t sy = 0; sy < kAliasedSamples; ++sy) {
    // The row's 4 samples spelt out: the compiler keeps a loop of 4, whose stepping costs as much as the sums.
    const std::uint8_t* row = samples + static_cast<std::size_t>(sy) * layout.stride;
    tally += layout.weight<Format>(row) + layout.weight<Format>(row + sampleBytes) +
             layout.weight<Format>(row + 2 * sampleBytes) + layout.weight<Format>(row + 3 * sampleBytes);
  }
  std::uint8_t& marks = job.coverage.marks[static_cast<std::size_t>(y * job.width + x)];
  // A coloured pixel keeps level 255 (no steps) and no marks.
  if (tally >= kColouredWeight) {
    marks = 0;
    return;
  }
  const std::uint8_t steps = stepsOf[tally];
  marks = steps | AliasedCoverage::kPlain;
  if (steps == 0) return;
  // Without placements no centre is on one: it is not worked out.
  const auto centre = [&] {
    const double pixelsPerPointX = static_cast<double>(job.width) / job.renderRect.width;
    const double pixelsPerPointY = static_cast<double>(job.height) / job.renderRect.height;
    return gfx::Point{job.renderRect.minX() + (x + 0.5) / pixelsPerPointX,
                      job.renderRect.maxY() - (y + 0.5) / pixelsPerPointY};
  };
  if (job.placements.empty() || !onPlacement(job.placements, centre())) marks |= AliasedCoverage::kInked;
}

// Pixels are looked at this many side by side: on a text page most runs of 16 are paper (between lines, words
// and letters), and a run's 4 sample rows fold into a line's worth of bytes.
constexpr std::int64_t kRunPixels = 16;

// Output rows [y0, y0 + rows) from their samples, which start at `samples`; every sample is paper again
// afterwards. Each row is first given paper's level and marks, which only pixels with other samples change.
template <PageRasterizer::SampleFormat Format>
void reduceBandRowsOf(AliasedJob& job, const AliasedLayout& layout, std::uint8_t* samples, std::int64_t y0,
                      std::int64_t rows) {
  const StepTable& stepsOf = stepsByDarkSamples();
  constexpr std::size_t pixelBytes = kRunBytes<Format, 1>;
  const auto width = static_cast<std::size_t>(job.width);
  for (std::int64_t y = y0; y < y0 + rows; ++y) {
    std::uint8_t* sampleRow = samples + static_cast<std::size_t>(kAliasedSamples * (y - y0)) * layout.stride;
    const std::size_t rowStart = static_cast<std::size_t>(y) * width;
    std::memset(job.coverage.marks + rowStart, AliasedCoverage::kPlain, width);
    std::int64_t x = 0;
    for (; x + kRunPixels <= job.width; x += kRunPixels) {
      std::uint8_t* run = sampleRow + static_cast<std::size_t>(x) * pixelBytes;
      // The run's pixels with samples other than paper: only those are visited, and the whole run is made
      // paper again at once.
      std::uint32_t drawn = drawnPixels<Format, kRunPixels>(run, layout.stride);
      if (drawn == 0) continue;
      for (; drawn != 0; drawn &= drawn - 1) {
        const int p = __builtin_ctz(drawn);
        reducePixel<Format>(job, layout, run + p * pixelBytes, x + p, y, stepsOf);
      }
      repaperSamples<Format, kRunPixels>(run, layout.stride);
    }
    for (; x < job.width; ++x) {
      std::uint8_t* pixel = sampleRow + static_cast<std::size_t>(x) * pixelBytes;
      if (drawnPixels<Format, 1>(pixel, layout.stride) == 0) continue;
      reducePixel<Format>(job, layout, pixel, x, y, stepsOf);
      repaperSamples<Format, 1>(pixel, layout.stride);
    }
  }
}

void reduceBandRows(AliasedJob& job, const AliasedLayout& layout, std::uint8_t* samples, std::int64_t y0,
                    std::int64_t rows) {
  if (layout.format == PageRasterizer::SampleFormat::indexed)
    reduceBandRowsOf<PageRasterizer::SampleFormat::indexed>(job, layout, samples, y0, rows);
  else
    reduceBandRowsOf<PageRasterizer::SampleFormat::rgba>(job, layout, samples, y0, rows);
}
// The rows of a band buffer that may hold drawn samples. Drawing a band marks all its rows; its reduction puts
// its own rows back to paper, so that only the rows around them are cleared before the next band.
class DrawnRows {
 public:
  // A buffer starts uncleared, unless it already is paper throughout.
  DrawnRows(std::int64_t rows, bool paper) : drawn_(static_cast<std::size_t>(rows), paper ? 0 : 1) {}

  // Rows [0, rows) of the buffer made paper.
  void clear(std::uint8_t* buffer, const AliasedLayout& layout, std::int64_t rows) {
    for (std::int64_t row = 0; row < rows;) {
      if (!drawn_[row]) {
        ++row;
        continue;
      }
      std::int64_t end = row;
      while (end < rows && drawn_[end]) ++end;
      std::memset(buffer + static_cast<std::size_t>(row) * layout.stride, layout.paper,
                  static_cast<std::size_t>(end - row) * layout.stride);
      mark(row, end, false);
      row = end;
    }
  }
  void mark(std::int64_t first, std::int64_t end, bool drawn) {
    std::fill(drawn_.begin() + first, drawn_.begin() + end, drawn ? 1 : 0);
  }

 private:
  std::vector<char> drawn_;
};

// One worker: bands until none is left or one fails or the job is cancelled.
void aliasedWorker(AliasedJob& job) {
  const forms::DocumentFont::FontDocumentScope fontOwner(job.fontOwner);
  // A page with a palette is drawn one byte a sample, a quarter of the buffer, until a band needs full colour.
  AliasedLayout layout = job.palette ? indexedLayout(job.width, *job.palette) : rgbaLayout(job.width);
  const auto bufferBytes = [&] { return static_cast<std::size_t>(job.plan.bufferRows) * layout.stride; };
  BandBuffer buffer(bufferBytes());
  if (!buffer.data()) {
    job.failed = true;
    return;
  }
  // A zeroed buffer is paper when paper is index 0.
  const auto drawnRows = [&] { return DrawnRows(job.plan.bufferRows, buffer.zeroed() && layout.paper == 0); };
  DrawnRows drawn = drawnRows();
  const std::int64_t sampleRows = job.height * kAliasedSamples;
  while (!job.failed) {
    const std::int64_t y0 = job.nextRow.fetch_add(job.plan.bandRows);
    if (y0 >= job.height) return;
    if (job.isCancelled && job.isCancelled()) {
      job.failed = true;
      return;
    }
    const std::int64_t rows = std::min(job.height - y0, job.plan.bandRows);
    const std::int64_t top = std::max<std::int64_t>(kAliasedSamples * y0 - kAliasedBandOverlap, 0);
    const std::int64_t bottom = std::min(kAliasedSamples * (y0 + rows) + kAliasedBandOverlap, sampleRows);
    try {
      for (;;) {
        drawn.clear(buffer.data(), layout, bottom - top);
        drawn.mark(0, bottom - top, true);
        if (drawAliasedBand(job.page, job.matrix, job.clip, buffer.data(), layout.stride,
                            {top, kAliasedSamples * y0, kAliasedSamples * (y0 + rows), bottom}, layout.format,
                            job.palette, job.outlines, job.masks))
          break;
        layout = rgbaLayout(job.width);
        if (!buffer.renew(bufferBytes())) {
          job.failed = true;
          return;
        }
        drawn = drawnRows();
      }
    } catch (const std::exception& error) {
      qCInfo(lcRasterMemory, "aliased band at row %lld failed: %s", static_cast<long long>(y0), error.what());
      job.failed = true;
      return;
    }
    const std::int64_t own = kAliasedSamples * y0 - top;
    reduceBandRows(job, layout, buffer.data() + static_cast<std::size_t>(own) * layout.stride, y0, rows);
    drawn.mark(own, own + kAliasedSamples * rows, false);
  }
}

}  // namespace

bool isColouredSample(const std::uint8_t* rgb) {
  return channelSpread(rgb) > 18;
}

int aliasedStepsForSamples(int darkSamples) {
  const double steps = std::round(darkSamples * 0.0625 * 15);
  return static_cast<int>(std::clamp(steps, 0.0, 15.0));
}

std::uint8_t aliasedLevelForSamples(int darkSamples) {
  return aliasedCoverageLevel(aliasedStepsForSamples(darkSamples));
}
std::optional<AliasedBandPlan> aliasedBandPlan(std::int64_t width, std::int64_t height, std::int64_t byteBudget) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  if (width < 1 || height < 0 || width > kLimit || height > kLimit || byteBudget < 1) return std::nullopt;
  AliasedBandPlan plan;
  plan.rowBytes = width * kAliasedSamples * kSampleBytes;  // 16W
  const std::int64_t pageSampleRows = kAliasedSamples * height;
  const bool banded = std::max(byteBudget, plan.rowBytes) < plan.rowBytes * pageSampleRows;
  if (banded) {
    const std::int64_t rows = byteBudget / plan.rowBytes;
    plan.bandRows = rows < 2 * kAliasedBandOverlap + kAliasedSamples
                        ? 1
                        : (rows - 2 * kAliasedBandOverlap) / kAliasedSamples;
  } else {
    plan.bandRows = std::max<std::int64_t>(height, 1);
  }
  plan.bufferRows = std::max<std::int64_t>(
      std::min(kAliasedSamples * plan.bandRows + 2 * kAliasedBandOverlap, pageSampleRows), kAliasedSamples);
  return plan;
}

bool onPlacement(const std::vector<gfx::Rect>& placements, gfx::Point point) {
  return std::any_of(placements.begin(), placements.end(),
                     [&](const gfx::Rect& placement) { return placement.insetBy(-1, -1).contains(point); });
}

std::optional<AliasedCoverage> AliasedCoverage::allocate(std::int64_t width, std::int64_t height, bool cleared) {
  if (width < 0 || height < 0 || (width > 0 && height > INT64_MAX / width)) return std::nullopt;
  AliasedCoverage coverage;
  coverage.byteCount = static_cast<std::size_t>(width * height);
  // In whole large pages: the workers write all of it, band by band.
  coverage.blockBytes_ = wholeLargePages(coverage.byteCount);
  coverage.marks = RasterOwnedImage::allocateBySizeRule(coverage.blockBytes_);
  if (!coverage.marks) return std::nullopt;
  if (cleared) std::memset(coverage.marks, 0, coverage.byteCount);
  return coverage;
}

AliasedCoverage::AliasedCoverage(AliasedCoverage&& other) noexcept
    : marks(std::exchange(other.marks, nullptr)), byteCount(other.byteCount), blockBytes_(other.blockBytes_) {}

AliasedCoverage::~AliasedCoverage() {
  if (marks) RasterOwnedImage::freePixels(marks, blockBytes_);
}

std::optional<AliasedCoverage> aliasedBandCoverage(const PageRasterizer::BandPage& page, std::int64_t width,
                                                   std::int64_t height, const std::vector<gfx::Rect>& placements,
                                                   std::int64_t byteBudget, const std::function<bool()>& isCancelled,
                                                   const gfx::Rect& renderRect,
                                                   const PageRasterizer::PagePalette* palette, int workers,
                                                   gfx::GlyphOutlineCache* outlines,
                                                   PageRasterizer::GlyphMaskStore* masks) {
  const std::optional<AliasedBandPlan> plan = aliasedBandPlan(width, height, byteBudget);
  if (!plan || !(renderRect.width > 0) || !(renderRect.height > 0)) return std::nullopt;
  // Each band writes every byte of its rows: the pages of the coverage are first touched by the workers.
  std::optional<AliasedCoverage> coverage = AliasedCoverage::allocate(width, height, false);
  if (!coverage) return std::nullopt;

  const fz_matrix matrix = userToAliasedSamples(renderRect, width, height);
  const fz_irect clip = PageRasterizer::bandPageClip(
      page, renderRect, matrix,
      fz_rect{0, 0, static_cast<float>(width * kAliasedSamples), static_cast<float>(height * kAliasedSamples)});
  // Outlines of the glyphs drawn so far: the same in every band and on every worker.
  gfx::GlyphOutlineCache ownOutlines;
  AliasedJob job{page,      width,  height, *plan, placements, renderRect, palette, isCancelled,
                 *coverage, matrix, clip,   forms::DocumentFont::currentFontOwner(), outlines ? *outlines : ownOutlines,
                 masks};
  const std::int64_t bands = (height + plan->bandRows - 1) / plan->bandRows;
  const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(workers, 1, std::max<std::int64_t>(bands, 1)));
  const auto work = [&job](std::size_t) {
    try {
      aliasedWorker(job);
    } catch (const std::exception& error) {  // a worker's own buffers could not be had
      qCInfo(lcRasterMemory, "aliased band worker failed: %s", error.what());
      job.failed = true;
    }
  };
  if (count == 1)
    work(0);
  else
    core::parallelFor(count, work);
  if (job.failed) return std::nullopt;
  return coverage;
}

}  // namespace raster
