/*
 * Writes a document's bytes to a file and inspects that file with command-line tools, so tests can
 * compare what other programs see in it. The constructor does the writing; checking, JSON reading
 * and rendering then all work from the stored path. The JSON is fetched once, on first need, and
 * references in it are followed through its object table. The free functions at the end turn JSON
 * arrays into numbers or rectangles and compare two images.
 */
#include "SavedFile.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstdlib>

namespace editortest {

SavedFile::SavedFile(const testsupport::TempDir& dir, const std::string& name, const core::Bytes& bytes)
    : dir_(dir), path_(dir.file(name)) {
  testsupport::writeBytes(path_, bytes);
}

// qpdf exits with 0 only when it finds neither errors nor warnings, so a file with mere warnings
// fails too.
bool SavedFile::checks() const {
  const auto result = testsupport::run({"qpdf", "--check", path_});
  return result.exitCode == 0;
}

void SavedFile::readJson() const {
  if (read_) return;
  // Set before qpdf runs, so a failed run is not repeated and leaves the tables empty.
  read_ = true;
  const auto result = testsupport::run({"qpdf", "--json", "--json-key=pages", "--json-key=qpdf", path_});
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  pages_ = root.value("pages").toArray();
  // The second element of the "qpdf" array maps keys such as "obj:5 0 R" to objects; the first is
  // a header.
  objects_ = root.value("qpdf").toArray().at(1).toObject();
}

QJsonValue SavedFile::resolved(const QJsonValue& value) const {
  readJson();
  // Direct values pass through, so callers need not know which form the file uses.
  if (!value.isString() || !value.toString().endsWith(" R")) return value;
  return objects_.value("obj:" + value.toString()).toObject().value("value");
}

std::vector<QJsonObject> SavedFile::annotations(int pageIndex) const {
  readJson();
  const QJsonValue page = resolved(pages_.at(pageIndex).toObject().value("object"));
  std::vector<QJsonObject> result;
  for (const QJsonValue& entry : resolved(page.toObject().value("/Annots")).toArray())
    result.push_back(resolved(entry).toObject());
  return result;
}

std::optional<QImage> SavedFile::render(int pageIndex, Renderer renderer) const {
  const std::string page = std::to_string(pageIndex + 1);
  const std::string out = dir_.file("render-" + page + (renderer == Renderer::mupdf ? "-mupdf" : "-poppler"));
  testsupport::CommandResult result;
  if (renderer == Renderer::mupdf) {
    if (!testsupport::haveTool("mutool")) return std::nullopt;
    result = testsupport::run({"mutool", "draw", "-q", "-r", "72", "-o", out + ".png", path_, page});
  } else {
    if (!testsupport::haveTool("pdftoppm")) return std::nullopt;
    // pdftoppm adds ".png" itself, and -singlefile keeps the page number out of the name.
    result = testsupport::run({"pdftoppm", "-r", "72", "-f", page, "-l", page, "-cropbox", "-singlefile", "-png", path_, out});
  }
  QImage image(QString::fromStdString(out + ".png"));
  if (result.exitCode != 0 || image.isNull()) return std::nullopt;
  return image.convertToFormat(QImage::Format_RGB32);
}

std::vector<double> numbers(const QJsonValue& array) {
  std::vector<double> result;
  for (const QJsonValue& v : array.toArray()) result.push_back(v.toDouble());
  return result;
}

gfx::Rect rectOf(const QJsonValue& array) {
  const std::vector<double> n = numbers(array);
  if (n.size() != 4) return {};
  // Puts the edges in order when a rectangle was written from another corner.
  return gfx::Rect::fromEdges(n[0], n[1], n[2], n[3]).standardized();
}

std::optional<QRect> differingPixels(const QImage& a, const QImage& b, int threshold) {
  // Images of different sizes count as differing everywhere.
  if (a.size() != b.size()) return QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
  std::optional<QRect> box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int difference = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
      // Strictly greater: with a threshold of 10, a channel difference of 10 is ignored and 11
      // counts.
      if (difference > threshold) box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
    }
  return box;
}

}  // namespace editortest
