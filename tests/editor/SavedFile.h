#pragma once
// A document written to a file and read back by the outside tools: qpdf's JSON of its objects and pages,
// qpdf's check, and page images drawn by MuPDF's and poppler's command-line tools.

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/gfx/Rect.h"
#include "support/TestSupport.h"

namespace editortest {

class SavedFile {
 public:
  // Writes the bytes into `dir` under `name`.
  SavedFile(const testsupport::TempDir& dir, const std::string& name, const core::Bytes& bytes);

  const std::string& path() const { return path_; }
  // qpdf --check passes without warnings.
  bool checks() const;
  // The annotation dictionaries of a page (0-based), in /Annots order, with references resolved one level.
  std::vector<QJsonObject> annotations(int pageIndex) const;
  // An object by its reference ("7 0 R"), or the value itself when it is not a reference.
  QJsonValue resolved(const QJsonValue& value) const;

  enum class Renderer { mupdf, poppler };
  // The page drawn at 72 dpi, RGB; none when the tool is missing or fails.
  std::optional<QImage> render(int pageIndex, Renderer renderer) const;

 private:
  void readJson() const;

  const testsupport::TempDir& dir_;
  std::string path_;
  mutable bool read_ = false;
  mutable QJsonObject objects_;
  mutable QJsonArray pages_;
};

// Numbers of a JSON array (a /Rect, /C, /QuadPoints).
std::vector<double> numbers(const QJsonValue& array);
// A /Rect as a rectangle.
gfx::Rect rectOf(const QJsonValue& array);
// The pixels where two images of one size differ by more than `threshold` in a colour channel, as their
// bounding box; none when there are none. The threshold leaves out the small antialiasing changes a reader
// makes to text when something else is drawn on the page.
std::optional<QRect> differingPixels(const QImage& a, const QImage& b, int threshold = 16);

}  // namespace editortest
