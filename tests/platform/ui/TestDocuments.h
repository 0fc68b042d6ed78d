#pragma once
// Small PDFs made by the tests: pages of given sizes, rotations and boxes with text runs in Helvetica.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/gfx/Rect.h"
#include "platform/pdf/Document.h"

namespace uitest {

struct TextRun {
  double x = 72, y = 720;  // baseline start, PDF user space
  double size = 12;
  std::string text;
};

struct FixturePage {
  gfx::Rect mediaBox{0, 0, 612, 792};
  std::optional<gfx::Rect> cropBox;
  int rotate = 0;
  std::vector<TextRun> runs;
  std::string drawing;  // content operators after the text runs
};

core::Bytes makePdf(const std::vector<FixturePage>& pages);
std::shared_ptr<pdf::Document> makeDocument(const std::vector<FixturePage>& pages);
// `count` US Letter pages, each saying "Page n" at the top left.
std::shared_ptr<pdf::Document> letterPages(int count);
// Content operators filling `count` small triangles in changing colours over a US Letter page: a page that
// takes a worker a long while to draw.
std::string manyTriangles(int count);

}  // namespace uitest
