// Filling one widget whose appearance stream other widgets share changes only that widget's rendering.
#include <gtest/gtest.h>

#include <QImage>

#include "document/OriginalFormSave.h"
#include "document/WriterFixtures.h"
#include "support/TestSupport.h"

namespace document {
namespace {

// The page rendered by MuPDF at 1 pixel per point.
QImage rendered(const core::Bytes& file, testsupport::TempDir& dir, const std::string& name) {
  // The name keeps the files of two renderings apart within one folder. A drawing that fails
  // leaves no PNG, and the returned image is then null.
  testsupport::writeBytes(dir.file(name + ".pdf"), file);
  testsupport::run({"mutool", "draw", "-r", "72", "-o", dir.file(name + ".png"), dir.file(name + ".pdf"), "1"});
  return QImage(QString::fromStdString(dir.file(name + ".png"))).convertToFormat(QImage::Format_RGB32);
}

// A widget's rectangle on a 200-point-high page, in image rows (top first).
QImage crop(const QImage& page, int x0, int y0, int x1, int y1) {
  // PDF heights count from the bottom and image rows from the top: y 150 to 170 becomes rows 30 to
  // 50.
  return page.copy(x0, 200 - y1, x1 - x0, y1 - y0);
}

TEST(SharedAppearance, FillingOneWidgetLeavesTheOthersAsTheyWere) {
  if (!testsupport::haveTool("mutool")) GTEST_SKIP() << "mutool missing";
  // The three widgets differ in name and height but name the same appearance, object 8, which is
  // the first of the extra bodies below.
  const auto widget = [](const std::string& name, int y) {
    return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [20 " + std::to_string(y) + " 180 " +
           std::to_string(y + 20) + "] /DA (/Helv 12 Tf 0 g) /P 3 0 R /AP << /N 8 0 R >> >>";
  };
  std::vector<std::string> bodies = testing::formBodies(
      {widget("a", 150), widget("b", 100), widget("c", 50)},
      {testing::streamBody("/Type /XObject /Subtype /Form /BBox [0 0 160 20] /Resources << /Font << /Helv 9 0 R >> >>",
                           "BT /Helv 12 Tf 2 5 Td (shared) Tj ET"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  // Index 2 is object 3, the page. Its height is set to 200 here because crop() calculates with
  // that number.
  bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R 7 0 R] >>";
  const core::Bytes form = testing::classicFile(bodies);
  const core::Bytes saved = OriginalFormSave::save(form, {{"a", "Filled"}}, {});

  testsupport::TempDir dir;
  const QImage before = rendered(form, dir, "before");
  const QImage after = rendered(saved, dir, "after");
  ASSERT_FALSE(before.isNull());
  // A null second image has size 0 x 0, so this also catches a failed rendering of the saved file.
  ASSERT_EQ(before.size(), after.size());
  EXPECT_NE(crop(before, 20, 150, 180, 170), crop(after, 20, 150, 180, 170)) << "the filled widget changes";
  EXPECT_EQ(crop(before, 20, 100, 180, 120), crop(after, 20, 100, 180, 120)) << "b keeps the shared appearance";
  EXPECT_EQ(crop(before, 20, 50, 180, 70), crop(after, 20, 50, 180, 70)) << "c keeps the shared appearance";
  // The others still show something: the shared stream was not emptied.
  const QImage b = crop(after, 20, 100, 180, 120);
  // The comparisons above would also hold if b were blank in both renderings, so one dark pixel is
  // required.
  bool inked = false;
  for (int y = 0; y < b.height() && !inked; ++y)
    for (int x = 0; x < b.width() && !inked; ++x) inked = qGray(b.pixel(x, y)) < 128;
  EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace document
