// The printable copy of every corpus form, filled by the test, and of the rotated and cropped corpus files,
// checked by poppler and qpdf against the original.

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "document/OracleReaders.h"
#include "document/PrintableCopy.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/NameDrawOps.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace document {
namespace {

const char* const kRotatedFiles[] = {"gen-rl-pages-rotated.pdf", "pub-qpdf-boxes-rotate.pdf", "gen-mu-boxes-offset-origin.pdf",
                                     "gen-mu-annots-incremental.pdf", "gen-gs-annots-r3-rc4-128.pdf"};

// A rectangle in the page as poppler shows it: points from the top-left corner of the turned crop box.
struct ShownRect {
  double x0, y0, x1, y1;
  bool contains(double x, double y, double slack = 0) const {
    return x >= x0 - slack && x <= x1 + slack && y >= y0 - slack && y <= y1 + slack;
  }
};

struct PageGeometry {
  gfx::Rect crop;
  int rotation = 0;
  // User space (y up) to the shown page (y down from the top-left).
  std::pair<double, double> shown(double x, double y) const {
    const double cx0 = crop.minX(), cy0 = crop.minY(), cx1 = crop.maxX(), cy1 = crop.maxY();
    switch (rotation) {
      case 90: return {y - cy0, x - cx0};
      case 180: return {cx1 - x, y - cy0};
      case 270: return {cy1 - y, cx1 - x};
      default: return {x - cx0, cy1 - y};
    }
  }
  ShownRect shown(const gfx::Rect& r) const {
    const auto [ax, ay] = shown(r.minX(), r.minY());
    const auto [bx, by] = shown(r.maxX(), r.maxY());
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  }
};

// `pdftoppm -gray` of one page at 36 dpi: width, height and one byte a pixel.
struct Gray {
  int width = 0, height = 0;
  std::string pixels;
};

std::optional<Gray> grayRender(const std::string& path, int page) {
  const auto result = testsupport::run({"pdftoppm", "-gray", "-r", "36", "-f", std::to_string(page), "-l",
                                        std::to_string(page), path});
  Gray gray;
  int maxValue = 0, consumed = 0;
  if (std::sscanf(result.out.c_str(), "P5 %d %d %d%n", &gray.width, &gray.height, &maxValue, &consumed) != 3) return std::nullopt;
  gray.pixels = result.out.substr(std::size_t(consumed) + 1);
  if (gray.pixels.size() != std::size_t(gray.width) * std::size_t(gray.height)) return std::nullopt;
  return gray;
}

// The size, rotation, media box and crop box lines of `pdfinfo -box` for every page.
std::string pageBoxes(const std::string& path) {
  static const std::regex line(R"(Page\s+\d+\s+(size|rot|MediaBox|CropBox):[^\n]*)");
  const std::string out = testsupport::run({"pdfinfo", "-box", "-f", "1", "-l", "9999", path}).out;
  std::string kept;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) kept += it->str() + "\n";
  return kept;
}

// The document as a file whose pages list no annotations: poppler's text of the page's own content.
std::string withoutAnnotations(const pdf::Document& document, const std::string& path) {
  auto bare = pdf::Document::open(document.writeDecrypted());
  for (int p = 0; p < bare->pageCount(); ++p) {
    auto page = bare->page(p);
    for (const auto& annotation : page->annotations().all()) page->annotations().remove(annotation);
  }
  testsupport::writeBytes(path, bare->writeDecrypted());
  return path;
}

// Each character of the value is among those read inside its widget (turned and comb fields come out in
// other orders).
bool readsAs(std::string inside, const std::string& value) {
  for (char c : value) {
    const auto found = inside.find(c);
    if (found == std::string::npos) return false;
    inside.erase(found, 1);
  }
  return true;
}

struct FileCase {
  std::string name;
  bool fill;
};

std::vector<FileCase> corpusCases() {
  std::vector<FileCase> cases;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string& name = row.at("file");
    if (name.rfind("gen-dmg-", 0) == 0) continue;  // damaged files: other tests cover reading them
    if (std::atoi(row.at("fields_count").c_str()) > 0) cases.push_back({name, true});
  }
  for (const char* name : kRotatedFiles) cases.push_back({name, false});
  return cases;
}

TEST(CorpusPrintableCopyTest, CopiesKeepPagesTextAndLookAndShowEveryValueInItsWidget) {
  RAV_REQUIRE_CORPUS();
  // The copies stay under the build folder for looking at.
  const std::string outDir = std::string(RAVAVIDIR_TEST_TMP) + "/printable-corpus";
  testsupport::run({"mkdir", "-p", outDir});
  int files = 0, values = 0, pagesCompared = 0;
  for (const FileCase& c : corpusCases()) {
    SCOPED_TRACE(c.name);
    const std::string originalPath = testsupport::corpusFile(c.name);
    std::shared_ptr<pdf::Document> document;
    try {
      document = pdf::Document::openFile(originalPath);
    } catch (const std::exception&) {
      continue;
    }
    if (document->isLocked()) continue;  // a user password: the copy is made only after unlocking

    std::vector<forms::NameDrawOp> ops;
    if (c.fill) {
      forms::DocumentFont::registerEmbeddedFonts(*document);
      forms::DocumentFont::FontDocumentScope scope(document->stableID());
      const auto index = forms::buildFormIndex(*document);
      forms::FieldValues fill;
      int n = 0;
      for (const auto& item : index.items) fill[item.name] = QString("V%1").arg(++n);
      ops = forms::makeNameDrawOps(fill, index.formSlots, forms::FormTextStyle{});
    }
    const std::string copyPath = outDir + "/" + c.name;
    testsupport::writeBytes(copyPath, PDFWriting::renderWithNameOps(*document, ops));
    ++files;

    EXPECT_EQ(testing::qpdfCheck(copyPath), 0);
    EXPECT_EQ(pageBoxes(copyPath), pageBoxes(originalPath));

    const auto originalWords = testing::popplerWords(withoutAnnotations(*document, outDir + "/bare-" + c.name));
    const auto copyWords = testing::popplerWords(copyPath);
    ASSERT_EQ(copyWords.size(), std::size_t(document->pageCount()));
    for (int p = 0; p < document->pageCount(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      const auto page = document->page(p);
      const PageGeometry geometry{page->bounds(pdf::Box::crop).standardized(), page->rotation()};
      // Where the copy may differ: annotations and widgets of the page.
      std::vector<ShownRect> changeable;
      for (const auto& annotation : page->annotations().all()) changeable.push_back(geometry.shown(annotation->bounds()));
      for (const auto& op : ops)
        if (op.pageIndex == p) changeable.push_back(geometry.shown(op.bounds));
      const auto inChangeable = [&](double x, double y, double slack) {
        return std::any_of(changeable.begin(), changeable.end(), [&](const ShownRect& r) { return r.contains(x, y, slack); });
      };

      // Each value, read inside its widget.
      for (const auto& op : ops) {
        if (op.pageIndex != p) continue;
        const ShownRect box = geometry.shown(op.bounds);
        std::string inside;
        for (const auto& word : copyWords[std::size_t(p)])
          if (box.contains((word.x0 + word.x1) / 2, (word.y0 + word.y1) / 2, 3)) inside += word.text;
        EXPECT_TRUE(readsAs(inside, op.text.toStdString())) << op.text.toStdString() << " found " << inside;
        ++values;
      }
      // The page's own text where it was.
      if (p < int(originalWords.size())) {
        for (const auto& word : originalWords[std::size_t(p)]) {
          const double cx = (word.x0 + word.x1) / 2, cy = (word.y0 + word.y1) / 2;
          if (inChangeable(cx, cy, 2)) continue;
          const bool kept = std::any_of(copyWords[std::size_t(p)].begin(), copyWords[std::size_t(p)].end(), [&](const auto& w) {
            return w.text == word.text && std::abs(w.x0 - word.x0) < 1 && std::abs(w.y0 - word.y0) < 1;
          });
          EXPECT_TRUE(kept) << "\"" << word.text << "\" at " << word.x0 << ", " << word.y0;
        }
      }
      // The look: poppler's renders differ only where annotations and widgets are.
      const auto before = grayRender(originalPath, p + 1), after = grayRender(copyPath, p + 1);
      if (!before || !after) continue;
      ASSERT_EQ(before->width, after->width);
      ASSERT_EQ(before->height, after->height);
      const double pointsPerPixel = 72.0 / 36;
      int outside = 0;
      for (int y = 0; y < before->height; ++y)
        for (int x = 0; x < before->width; ++x) {
          const std::size_t i = std::size_t(y) * std::size_t(before->width) + std::size_t(x);
          if (std::abs(int(static_cast<unsigned char>(before->pixels[i])) - int(static_cast<unsigned char>(after->pixels[i]))) <= 48)
            continue;
          // Borders drawn on a rectangle's edge spread over the next pixels of so coarse a render.
          if (!inChangeable((x + 0.5) * pointsPerPixel, (y + 0.5) * pointsPerPixel, 3 + 2 * pointsPerPixel)) ++outside;
        }
      EXPECT_LE(outside, before->width * before->height / 2000) << "pixels changed outside annotations";
      ++pagesCompared;
    }
  }
  std::printf("printable copies of %d corpus files: %d values, %d pages compared\n", files, values, pagesCompared);
  EXPECT_GT(files, 15);
}

}  // namespace
}  // namespace document
