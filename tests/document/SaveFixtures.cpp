/*
 * Builds small PDFs in memory, edits an open document in a fixed sequence, saves it through a
 * second thread and reduces qpdf's JSON to a few facts per page. The edits find their targets by
 * the literal texts that originalWithTextBox() puts on page 0, and they count on its three pages,
 * so the two must change together. The object bodies refer to one another by number, and a body's
 * number is its position in the list, counted from 1.
 */
#include "SaveFixtures.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <span>
#include <thread>

#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace documenttest {
namespace {

// The length counts the content alone: "abc" gives /Length 3, and the line end before endstream
// stays outside it.
std::string stream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Parent 2 and font 3 are fixed here, so a caller must list the page tree second and the font
// third. The extras go into the page dictionary as they are.
std::string textPage(int contents, const std::string& extras = "") {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
         "/Contents " + std::to_string(contents) + " 0 R " + extras + " >>";
}

// The text lands in a PDF literal string without escaping, so it must hold no backslash or
// unbalanced parenthesis.
std::string shownText(const std::string& text) { return stream("BT /F1 18 Tf 72 720 Td (" + text + ") Tj ET"); }

// The annotation starts opaque red and joins the page before it is returned. Callers set quads,
// paths or contents on it afterwards, which relies on the page sharing this same object.
std::shared_ptr<pdf::Annotation> added(pdf::Page& page, std::string_view type, const gfx::Rect& bounds) {
  auto annotation = pdf::Annotation::create(type, bounds);
  annotation->setColor(gfx::Rgba{1, 0, 0, 1});
  page.annotations().add(annotation);
  return annotation;
}

}  // namespace

core::Bytes originalWithTextBox() {
  // Counted from 1, the pages are objects 4, 5 and 6, their contents 7, 11 and 12, and the
  // annotations of page 0 are 8, 9 and 10. A body inserted in the middle shifts the numbers behind
  // it and breaks the references.
  return core::bytesOf(testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] /DA (/Helv 10 Tf 0 g) "
      "/DR << /Font << /Helv 3 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      textPage(7, "/Annots [8 0 R 9 0 R 10 0 R]"),
      textPage(11),
      textPage(12),
      shownText("First page"),
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /F 4 /P 4 0 R /Rect [72 600 272 620] "
      "/DA (/Helv 10 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /FreeText /F 4 /P 4 0 R /Rect [72 500 272 530] /Contents (Existing box) "
      "/DA (/Helv 12 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Text /F 4 /P 4 0 R /Rect [400 700 420 720] /Contents (Delete me) >>",
      shownText("Second page"),
      shownText("Third page"),
  }));
}

core::Bytes mergeSource() {
  return core::bytesOf(testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      textPage(5),
      shownText("Merged page"),
  }));
}

core::Bytes tinyImage() {
  core::Bytes image = core::bytesOf("P6\n2 2\n255\n");
  // A binary PPM has three bytes per pixel, so the 2 x 2 header must be followed by exactly 12
  // bytes.
  for (int pixel = 0; pixel < 4; ++pixel) image.insert(image.end(), {0x20, 0x60, 0xc0});
  return image;
}

void editEverything(document::PDFFileDocument& document) {
  document.mergeFieldValues({{"Name", "Zofia"}});
  pdf::Document& pdf = *document.pdf();
  const auto first = pdf.page(0);
  // The corners are relative to the annotation's own 100 x 20 bounds, not to the page, which is
  // why one quad serves three annotations at different heights. The order is upper left, upper
  // right, lower left, lower right.
  const gfx::Quad line{{0, 20}, {100, 20}, {0, 0}, {100, 0}};
  added(*first, "Highlight", {72, 700, 100, 20})->setQuadPoints({line});
  added(*first, "Underline", {72, 670, 100, 20})->setQuadPoints({line});
  added(*first, "StrikeOut", {72, 640, 100, 20})->setQuadPoints({line});
  added(*first, "Ink", {300, 600, 100, 100})->setInkPaths({{{0, 0}, {50, 80}, {100, 10}}});
  added(*first, "Text", {450, 700, 20, 20})->setContents("A new note");
  auto box = added(*first, "FreeText", {72, 300, 200, 30});
  // Takes back the red that added() gave, so the new box is saved without a colour.
  box->setColor(std::nullopt);
  box->setContents("New box");
  for (const auto& annotation : first->annotations().all()) {
    // The type and the old text together pick the original box; "New box" is already on the page
    // and must not match.
    if (annotation->type() == "FreeText" && annotation->contents() == "Existing box") {
      annotation->setBounds({72, 400, 200, 30});
      annotation->setContents("Edited box");
    }
  }
  for (const auto& annotation : first->annotations().all())
    if (annotation->contents() == "Delete me") first->annotations().remove(annotation);
  pdf.page(1)->setRotation(90);
  // Three pages become two, the image page then goes in at index 2 and the merged copy at index 3,
  // so the result has four pages. Appending before the removal would give other indices.
  pdf.removePage(2);
  pdf.insertImagePage(pdf.pageCount(), tinyImage());
  const auto source = pdf::Document::open(mergeSource());
  const int sourcePage = 0;
  pdf.insertPageCopies(*source, std::span(&sourcePage, 1), pdf.pageCount());
  document.documentDidChange();
}

core::Bytes saveOnWorker(document::PDFFileDocument& document) {
  const auto snapshot = document.makeSaveSnapshot();
  core::Bytes saved;
  std::exception_ptr failure;
  // An exception that leaves a thread's function ends the process, so it is carried out and
  // rethrown on the calling thread. Both captured locals are read after the join, when the worker
  // no longer writes to them.
  std::thread worker([&] {
    try {
      saved = document::PDFFileDocument::fileWrapperData(snapshot).flattened();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return saved;
}

namespace {

// qpdf's JSON objects by reference ("4 0 R"), each the object's value.
class QpdfObjects {
 public:
  explicit QpdfObjects(const QJsonObject& root) {
    const QJsonArray qpdf = root.value("qpdf").toArray();
    // In this JSON the second element of the "qpdf" array maps keys to objects. Anything shorter
    // leaves the map empty, and lookups then give null values.
    const QJsonObject objects = qpdf.size() > 1 ? qpdf.at(1).toObject() : QJsonObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      QString key = it.key();
      if (!key.startsWith("obj:")) continue;
      QJsonObject entry = it.value().toObject();
      // The key "obj:4 0 R" is stored as "4 0 R", the form in which references appear. A stream
      // has no "value", so its dictionary stands for it.
      byReference_.insert(key.mid(4), entry.contains("value") ? entry.value("value") : entry.value("stream").toObject().value("dict"));
    }
  }
  // Follows one reference, not a chain. An unknown reference gives null, which the callers'
  // toObject() and toArray() turn into something empty.
  QJsonValue resolve(const QJsonValue& value) const {
    if (value.isString() && value.toString().endsWith(" R")) return byReference_.value(value.toString());
    return value;
  }

 private:
  QHash<QString, QJsonValue> byReference_;
};

}  // namespace

std::optional<std::vector<QpdfPage>> qpdfPages(const std::string& path) {
  const auto result = testsupport::run({"qpdf", "--json", "--json-key=pages", "--json-key=qpdf", path});
  // qpdf exits with 3 when it succeeded with warnings, so that output is still read.
  if (result.exitCode != 0 && result.exitCode != 3) return std::nullopt;
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  const QpdfObjects objects(root);
  std::vector<QpdfPage> pages;
  for (const QJsonValue& entry : root.value("pages").toArray()) {
    const QJsonObject page = objects.resolve(entry.toObject().value("object")).toObject();
    QpdfPage seen;
    // Read from the page's own dictionary; a page without the entry counts as 0.
    seen.rotate = page.value("/Rotate").toInt();
    seen.hasImage = !entry.toObject().value("images").toArray().isEmpty();
    for (const QJsonValue& ref : objects.resolve(page.value("/Annots")).toArray()) {
      const QJsonObject annotation = objects.resolve(ref).toObject();
      const std::string type = annotation.value("/Subtype").toString().toStdString();
      seen.annotationTypes.push_back(type);
      // qpdf puts a two-character prefix before a string's text: "u:New box" becomes "New box".
      if (type == "/FreeText") seen.freeTextContents.push_back(annotation.value("/Contents").toString().mid(2).toStdString());
    }
    pages.push_back(std::move(seen));
  }
  return pages;
}

}  // namespace documenttest
