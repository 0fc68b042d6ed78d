// Every fixture page through the whole matched render at 2 pixels a point, held to the RGBA hashes checked in
// beside this file. The hashes are written only by scripts/update-golden-renders.sh (after a deliberate change
// to what a render draws, look at the PNGs it leaves under the build folder before committing them). The same
// bytes must come out on one worker or two, and with small or large bands.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "AnnotatedPageFixture.h"
#include "platform/pdf/Page.h"
#include "raster/CoverageFixtures.h"
#include "raster/PageRasterizer.h"
#include "raster/SnapshotAnnotations.h"
#include "raster/UnhintedFixture.h"

namespace raster::PageRasterizer {
namespace {

using rastertest::CoveragePage;

struct Fixture {
  QString name;
  std::string pdf;
  // What is painted over the page, collected as the main thread collects it for a snapshot.
  std::function<void(RasterPageSnapshot&)> overlays = {};
};

// A form page with a replayed widget, a widget under a name operation, a note, and one of the program's own
// overlays: everything a snapshot carries over a page.
Fixture annotatedForm() {
  auto opened = std::make_shared<rastertest::AnnotatedPage>(rastertest::openAnnotatedPage(
      {{"Square", {200, 220, 60, 40}, "", gfx::Rgba{0, 0.5, 0, 1}},
       {"FreeText", {180, 60, 90, 30}, "/NM (ravavidir.visible.golden)", gfx::Rgba{0.9, 0.9, 0.2, 1}}}));
  const std::string pdf(opened->bytes.begin(), opened->bytes.end());
  return {"annotated form", pdf, [opened](RasterPageSnapshot& snapshot) {
            const forms::NameDrawOp ops[] = {rastertest::nameOp(rastertest::kPlainWidget, "Łucja Żółć")};
            collectAnnotations(snapshot, *opened->page, ops, pdf::Box::media);
          }};
}

std::vector<Fixture> everyFixture() {
  std::vector<Fixture> fixtures;
  for (const CoveragePage page : rastertest::kAllCoveragePages) {
    fixtures.push_back({QString::fromLatin1(rastertest::coveragePageName(page)), rastertest::coveragePagePdf(page)});
  }
  fixtures.push_back({"text page", rastertest::textPagePdf(3000)});
  fixtures.push_back({"far ink", rastertest::farInkPdf()});
  fixtures.push_back({"249 colours", rastertest::manyColoursPdf(249)});
  fixtures.push_back({"translucent", rastertest::manyColoursPdf(10, true)});
  fixtures.push_back({"unhinted glyphs", rastertest::unhintedFixturePdf()});
  fixtures.push_back(annotatedForm());
  return fixtures;
}

// "<width>x<height> <SHA-256 of the RGBA rows>".
QString fingerprint(const RasterImage& image) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* row = image.bytes().data() + y * image.bytesPerRow();
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(row), static_cast<qsizetype>(rowBytes)));
  }
  return QStringLiteral("%1x%2 %3").arg(image.width()).arg(image.height()).arg(QString::fromLatin1(hash.result().toHex()));
}

RasterImage rendered(const RasterPageSnapshot& snapshot, const RenderTuning& tuning) {
  RenderRequest request;
  request.dpi = 144;
  CancelFlag cancel;
  std::optional<RasterImage> image = render(snapshot, request, cancel, tuning);
  EXPECT_TRUE(image);
  return image.value_or(RasterImage{});
}

// Fixture name -> fingerprint, from the checked-in file ("name<TAB>fingerprint" lines, # for comments).
std::map<QString, QString> expectedFingerprints() {
  std::map<QString, QString> expected;
  QFile file(QStringLiteral(RAVAVIDIR_GOLDEN_RENDERS));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return expected;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith('#')) continue;
    expected[line.section('\t', 0, 0)] = line.section('\t', 1);
  }
  return expected;
}

TEST(GoldenRenders, EveryFixtureMatchesItsHashOnAnyWorkersAndBands) {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/golden");
  QDir().mkpath(folder);
  const std::map<QString, QString> expected = expectedFingerprints();
  // Set by the update script: the fingerprints are written there instead of compared.
  const char* const writeTo = std::getenv("RAVAVIDIR_WRITE_GOLDEN_RENDERS");
  QStringList written = {"# Matched renders of the raster test fixtures at 144 dpi: name, size, SHA-256 of the RGBA rows.",
                         "# Written by scripts/update-golden-renders.sh; do not edit."};
  for (const Fixture& fixture : everyFixture()) {
    SCOPED_TRACE(fixture.name.toStdString());
    RasterPageSnapshot snapshot = rastertest::pageSnapshot(fixture.pdf, true);
    if (fixture.overlays) fixture.overlays(snapshot);
    const RasterImage image = rendered(snapshot, RenderTuning{kBandBudget, 1});
    ASSERT_FALSE(image.isNull());
    image.image().save(folder + "/" + QString(fixture.name).replace(' ', '-') + ".png");
    const QString print = fingerprint(image);
    written << fixture.name + "\t" + print;
    EXPECT_EQ(fingerprint(rendered(snapshot, RenderTuning{kBandBudget, 2})).toStdString(), print.toStdString())
        << "two workers";
    EXPECT_EQ(fingerprint(rendered(snapshot, RenderTuning{1 << 20, 2})).toStdString(), print.toStdString())
        << "bands of 1 MiB";
    if (writeTo) continue;
    const auto found = expected.find(fixture.name);
    if (found == expected.end()) {
      ADD_FAILURE() << "no golden hash; run scripts/update-golden-renders.sh";
      continue;
    }
    EXPECT_EQ(print.toStdString(), found->second.toStdString()) << "the render changed; if that is meant, run scripts/update-golden-renders.sh";
  }
  if (!writeTo) return;
  QFile out(QString::fromLocal8Bit(writeTo));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) << writeTo;
  out.write((written.join('\n') + '\n').toUtf8());
}

}  // namespace
}  // namespace raster::PageRasterizer
