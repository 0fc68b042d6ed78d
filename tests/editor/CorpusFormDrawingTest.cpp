// Untouched forms look as the file draws them: every page of every corpus form, drawn by the editor view
// with its document's painted values, against `mutool draw` of the same page.

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "EditorFixture.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace editor::testing {
namespace {

constexpr double kPixelsPerPoint = 1.5;

// The share of pixels of the common area whose colour differs by more than a quarter of the range in some
// channel: antialiasing differences stay far below it, a field drawn otherwise (a lost background, a value
// painted over it) far above.
double differingShare(const QImage& a, const QImage& b) {
  const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
  if (width <= 0 || height <= 0) return 1;
  long differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      differing += d > 64;
    }
  return double(differing) / (double(width) * height);
}

TEST_F(EditorTest, UntouchedCorpusFormsLookAsTheFileDrawsThem) {
  RAV_REQUIRE_CORPUS();
  const std::string scratch = std::filesystem::temp_directory_path() / "rav-corpus-form-page.png";
  double worst = 0;
  std::string worstPage;
  int pages = 0;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    if (!testsupport::isUnencryptedForm(row)) continue;
    const std::string file = row.at("file");
    SCOPED_TRACE(file);
    std::unique_ptr<document::PDFFileDocument> document;
    try {
      document = document::PDFFileDocument::initWithData(testsupport::readBytes(testsupport::corpusFile(file)));
    } catch (const std::exception&) {
      continue;  // files no reader opens are other tests' concern
    }
    auto view = makeView(document->pdf());
    view->acrobatMatchedRendering = false;
    view->drawOpsForPage = [&](pdf::Page& page) { return document->nameDrawOps(document->pdf()->indexOf(page)); };
    view->publishDrawState();
    for (int index = 0; index < document->pdf()->pageCount(); ++index) {
      const auto page = document->pdf()->page(index);
      if (!page || page->rotation() % 360 != 0) continue;
      const QImage ours = draw(*view, *page, kPixelsPerPoint).convertToFormat(QImage::Format_RGB32);
      const auto drawn = testsupport::run({"mutool", "draw", "-q", "-r", "108", "-o", scratch,
                                           testsupport::corpusFile(file), std::to_string(index + 1)});
      QImage theirs(QString::fromStdString(scratch));
      if (drawn.exitCode != 0 || theirs.isNull()) continue;
      theirs = theirs.convertToFormat(QImage::Format_RGB32);
      EXPECT_LE(std::abs(ours.width() - theirs.width()), 1);
      EXPECT_LE(std::abs(ours.height() - theirs.height()), 1);
      const double share = differingShare(ours, theirs);
      ++pages;
      if (worstPage.empty() || share > worst) {
        worst = share;
        worstPage = file + " page " + std::to_string(index + 1);
      }
      EXPECT_LT(share, 0.01) << "page " << index + 1;
    }
  }
  std::filesystem::remove(scratch);
  EXPECT_GT(pages, 10);
  std::printf("%d pages; worst: %s, %.4f%% of pixels differ\n", pages, worstPage.c_str(), worst * 100);
}

}  // namespace
}  // namespace editor::testing
