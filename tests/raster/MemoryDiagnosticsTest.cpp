/*
 * Checks the arithmetic of the memory projection and the exact text of the raster memory log.
 * Fixed figures stand in for the process's own through the MemoryFigures interface, and a Qt
 * message handler collects the lines. A line reaches that handler only if the category's filter
 * rule lets info through, so the tests set the rule before they log and reset it afterwards.
 */
#include "raster/MemoryDiagnostics.h"

#include <QLocale>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace {

using raster::kMiB;

// Fixed figures, or a footprint that cannot be read.
class FakeFigures : public core::MemoryFigures {
 public:
  // Empty until a test sets it, which is how an unreadable footprint is played.
  std::optional<std::int64_t> footprintBytes;
  core::MallocUsage heap;
  std::optional<core::MallocUsage> purgeableBytes = core::MallocUsage{};

  std::optional<std::int64_t> footprint() const override { return footprintBytes; }
  core::MallocUsage mallocUsage() const override { return heap; }
  std::optional<core::MallocUsage> purgeable() const override { return purgeableBytes; }
  std::int64_t relieve() override { return 0; }
};

// Collects the lines written on the RasterMemory category while alive.
class CapturedLines {
 public:
  // Qt's handler is a plain function without a context argument, so the live instance is reached
  // through a static pointer. Only one instance may be alive at a time.
  CapturedLines() {
    current_ = this;
    previous_ = qInstallMessageHandler(&CapturedLines::handle);
  }
  ~CapturedLines() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  std::vector<std::string> lines;

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The category arrives as a C string; making one side a std::string compares the text, not the
    // addresses.
    if (current_ && type == QtInfoMsg && context.category == std::string(lcRasterMemory().categoryName()))
      current_->lines.push_back(message.toStdString());
  }
  static inline CapturedLines* current_ = nullptr;
  QtMessageHandler previous_;
};

TEST(MemoryDiagnostics, ProjectionTable) {
  struct Case {
    bool primed;
    std::int64_t footprint;
    raster::MemoryProjection expected;
  };
  // Unprimed adds 140 MiB and primed 32 MiB, and the sum must stay below 975 MiB: 835 + 140 = 975
  // is refused, 835 + 32 = 867 is allowed.
  const Case cases[] = {
      {false, 800 * kMiB, {800 * kMiB, 940 * kMiB, true}},
      {false, 835 * kMiB, {835 * kMiB, 975 * kMiB, false}},  // the bound is exclusive
      {true, 835 * kMiB, {835 * kMiB, 867 * kMiB, true}},
      {true, 943 * kMiB, {943 * kMiB, 975 * kMiB, false}},
      {true, 1, {1, 1 + 32 * kMiB, true}},
      {false, 0, {0, 0, false}},  // unreadable footprints never allow a worker document
      {true, -5, {-5, -5, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raster::projectMemoryFootprint(c.primed, c.footprint, false), c.expected)
        << c.primed << " " << c.footprint;
  }
}

TEST(MemoryDiagnostics, ProjectionReadsTheFootprintWhenAsked) {
  FakeFigures figures;
  figures.footprintBytes = 800 * kMiB;
  // The footprint of 1 passed in is ignored, because the last argument asks for a reading.
  EXPECT_EQ(raster::projectMemoryFootprint(false, 1, true, figures),
            (raster::MemoryProjection{800 * kMiB, 940 * kMiB, true}));
  figures.footprintBytes.reset();
  // An unreadable footprint gives zeros; the 800 MiB passed in is no fallback.
  EXPECT_EQ(raster::projectMemoryFootprint(true, 800 * kMiB, true, figures), (raster::MemoryProjection{0, 0, false}));
  // This process's own footprint is readable.
  const auto own = raster::projectMemoryFootprint(false, 0, true);
  EXPECT_GT(own.footprint, 0);
  EXPECT_EQ(own.projected, own.footprint + 140 * kMiB);
}

// Lines must come out byte for byte, whatever the user's locale.
class MemoryLines : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Copied into a string, since later setlocale calls may overwrite the returned text. It is
    // saved before the possible skip because TearDown runs even then.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " locale not installed";
    // Qt keeps a default locale apart from the C library's, so both are switched.
    QLocale::setDefault(QLocale(std::string(GetParam()).rfind("de_DE", 0) == 0 ? "de_DE" : "C"));
    QLoggingCategory::setFilterRules(QStringLiteral("org.ravavidir.RAVAvidir.RasterMemory.info=true"));
  }
  void TearDown() override {
    std::setlocale(LC_ALL, saved_.c_str());
    QLocale::setDefault(QLocale::c());
    QLoggingCategory::setFilterRules(QString());
  }

 private:
  std::string saved_;
};

TEST_P(MemoryLines, FootprintAndPassLinesAreExact) {
  FakeFigures figures;
  figures.footprintBytes = 1234 * kMiB + kMiB - 1;  // whole MiB, rounded towards zero
  figures.heap = {56 * kMiB, 1100 * kMiB + 5};
  figures.purgeableBytes = core::MallocUsage{0, 0};
  FakeFigures unreadable;
  // One byte short of a MiB prints as 0, while figures that cannot be read print as -1.
  unreadable.heap = {kMiB - 1, 3 * kMiB};
  unreadable.purgeableBytes.reset();

  CapturedLines captured;
  raster::logMemoryFootprint("request full 3000x2000", figures);
  raster::logMemoryFootprint("idle before", unreadable);
  // Seconds become whole milliseconds with halves going up: 12.5 gives 13 and 62.5 gives 63, where
  // rounding halves to even would give 12 and 62.
  raster::logRasterPass("print", 2480, 3508, 0.0125, "bands 2");
  // Empty details still leave the space before them at the end of the line.
  raster::logRasterPass("text", 12000, 1, 0.0124, "");
  raster::logRasterPass("frame", 1, 1, 0.0625, "Łódź ΑΒΓ");  // 62.5 ms, exact in binary

  const std::vector<std::string> expected = {
      "request full 3000x2000 footprint 1234 MB malloc 56 MB allocated 1100 MB purgeable 0/0 MB",
      "idle before footprint -1 MB malloc 0 MB allocated 3 MB purgeable -1/-1 MB",
      "pass print 2480x3508 13 ms bands 2",
      "pass text 12000x1 12 ms ",
      "pass frame 1x1 63 ms Łódź ΑΒΓ",
  };
  EXPECT_EQ(captured.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, MemoryLines, ::testing::Values("C.UTF-8", "de_DE.UTF-8"));

// Turning info lines off writes nothing, yet every figure is still measured.
class CountingFigures : public FakeFigures {
 public:
  // Mutable because footprint() is const.
  mutable int reads = 0;
  std::optional<std::int64_t> footprint() const override {
    ++reads;
    return 5 * kMiB;
  }
};

TEST(MemoryDiagnostics, FiguresAreMeasuredEvenWithInfoOff) {
  QLoggingCategory::setFilterRules(QStringLiteral("org.ravavidir.RAVAvidir.RasterMemory.info=false"));
  CountingFigures figures;
  {
    CapturedLines captured;
    raster::logMemoryFootprint("quiet", figures);
    raster::logRasterPass("quiet", 1, 1, 0.5, "");
    EXPECT_TRUE(captured.lines.empty());
  }
  // The one read comes from logMemoryFootprint; logRasterPass is given no figures.
  EXPECT_EQ(figures.reads, 1);
  QLoggingCategory::setFilterRules(QString());
}

}  // namespace
