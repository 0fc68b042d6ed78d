/*
 * Builds the PDFs that the annotation tests work on and gives two independent ways to look at the
 * result: pixels and qpdf's JSON. Documents start either as hand-written objects or as blank
 * pages, and reach a test by being parsed from bytes. Pictures from MuPDF, mutool and pdftoppm all
 * end in the same Picture form, one grey byte per pixel without row padding, so they can be
 * compared byte by byte. The JSON helpers chain: a file becomes an object map, and the page walk
 * and the lookups follow references inside that map.
 */
#include "AnnotationFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cctype>
#include <cstring>
#include <functional>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"
#include "support/TestSupport.h"

namespace annotest {

// Objects are numbered by their place in the list, from 1: catalog, page tree, font, then two for
// each page. Page i is object 4 + 2i and its content is 5 + 2i, so two pages give the kids "4 0 R
// 6 0 R ". An object put in before the pages would shift all these references.
core::Bytes textPdf(const std::vector<std::vector<std::string>>& pageLines, int rotation) {
  const int pageCount = static_cast<int>(pageLines.size());
  std::string kids;
  for (int i = 0; i < pageCount; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  for (int i = 0; i < pageCount; ++i) {
    std::string content = "BT /F1 12 Tf 14 TL 72 720 Td\n";
    for (const auto& line : pageLines[i]) {
      std::string escaped;
      for (char c : line) {
        // Parentheses and backslashes have meaning inside a PDF literal string, so "a(b" must be
        // written as "a\(b".
        if (c == '(' || c == ')' || c == '\\') escaped += '\\';
        escaped += c;
      }
      // T* moves down by the 14 set with TL. An empty line still writes "() Tj T*" and so keeps
      // its place on the page.
      content += "(" + escaped + ") Tj T*\n";
    }
    content += "ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotation) +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    // The length counts the content alone; the line break before endstream is not part of the
    // stream data.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return pdftest::buildPdf(objects);
}

std::shared_ptr<pdf::Document> open(const core::Bytes& bytes) { return pdf::Document::open(bytes); }

namespace {

// The quad is given relative to the lower left corner of the bounds, in the order upper left,
// upper right, lower left, lower right. Its 200 by 20 covers the bounds exactly: 300 - 100 and 620
// - 600.
std::shared_ptr<pdf::Annotation> markup(const char* subtype, gfx::Rgba color) {
  auto a = pdf::Annotation::create(subtype, gfx::Rect::fromEdges(100, 600, 300, 620));
  a->setColor(color);
  a->setQuadPoints({gfx::Quad{{0, 20}, {200, 20}, {0, 0}, {200, 0}}});
  return a;
}

}  // namespace

const std::vector<Creator>& editorToolAnnotations() {
  using pdf::Annotation;
  using gfx::Rgba;
  // The table is built once, but each call of make creates a new annotation, so tests do not share
  // one. The lambdas capture nothing, which is what lets them convert to the plain function
  // pointer in Creator. The last value is the colour expected back and must match the one set in
  // the lambda.
  static const std::vector<Creator> table{
      {"Highlight",
       [] {
         return markup("Highlight", {1, 1, 0, 0.45f});
       },
       gfx::Rgba{1, 1, 0, 0.45f}},
      {"Underline",
       [] {
         return markup("Underline", {0, 0, 1});
       },
       gfx::Rgba{0, 0, 1}},
      {"StrikeOut",
       [] {
         return markup("StrikeOut", {1, 0, 0});
       },
       gfx::Rgba{1, 0, 0}},
      {"Ink",
       [] {
         auto a = Annotation::create("Ink", gfx::Rect::fromEdges(96, 396, 224, 474));
         a->setColor(gfx::Rgba{0, 0.5f, 0});
         a->setBorderWidth(2);
         // The points are relative to the bounds, which are 128 by 78. The path spans x 4 to 124
         // and y 4 to 70, which leaves room for the stroke's half width of 1 on every side.
         a->addInkPath({{4, 4}, {64, 70}, {124, 8}});
         return a;
       },
       gfx::Rgba{0, 0.5f, 0}},
      {"FreeText",
       [] {
         auto a = Annotation::create("FreeText", gfx::Rect::fromEdges(72, 200, 232, 228));
         a->setFont({"Helvetica", 14});
         // The text colour is set apart from the annotation's own colour, which stays unset; hence
         // the nullopt expected for this entry.
         a->setFontColor({0.8f, 0, 0});
         a->setAlignment(pdf::TextAlignment::left);
         a->setBorderWidth(0);
         a->setContents("Text");
         return a;
       },
       std::nullopt},
      {"Text",
       [] {
         auto a = Annotation::create("Text", gfx::Rect::fromEdges(400, 700, 422, 722));
         a->setColor(gfx::Rgba{1, 0.8f, 0});
         a->setIconName("Comment");
         a->setContents("");
         return a;
       },
       gfx::Rgba{1, 0.8f, 0}},
  };
  return table;
}

// The pages are written out and parsed again, so a caller gets a document that has a file behind
// it and can be saved incrementally.
std::shared_ptr<pdf::Document> blankDocument(int pages, int rotation) {
  auto made = pdf::Document::createEmpty();
  for (int i = 0; i < pages; ++i) {
    made->insertBlankPage(i);
    made->page(i)->setRotation(rotation);
  }
  return pdf::Document::open(made->write());
}

std::optional<fz_irect> Picture::inkBounds(int threshold) const {
  // The box starts inside out, so the first dark pixel sets all four edges. The right and bottom
  // edges are exclusive: a single dark pixel at (3, 5) gives 3, 5, 4, 6. An x1 still at -1 means
  // that no pixel was dark enough.
  fz_irect box{width, height, -1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A pixel equal to the threshold counts as blank.
      if (pixels[static_cast<std::size_t>(y) * width + x] >= threshold) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x + 1);
      box.y1 = std::max(box.y1, y + 1);
    }
  }
  if (box.x1 < 0) return std::nullopt;
  return box;
}

Picture drawnHere(pdf::Page& page, float dpi) {
  fz_page* live = page.liveFzPage();
  // The adopted reference owns the new pixmap and keeps it alive while its rows are copied below.
  // PDF units are 1/72 inch, so 144 dpi gives a scale of 2.
  auto pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap_from_page(ctx, live, fz_scale(dpi / 72, dpi / 72), fz_device_gray(ctx), 0);
  }));
  Picture picture;
  fz_pixmap* p = pixmap.get();
  picture.width = p->w;
  picture.height = p->h;
  picture.pixels.resize(static_cast<std::size_t>(p->w) * p->h);
  // Rows are copied one at a time because the pixmap's stride may be larger than its width. Grey
  // without alpha is one byte per pixel, so w is also the row's length in bytes.
  for (int y = 0; y < p->h; ++y)
    std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * p->w], p->samples + y * p->stride, p->w);
  return picture;
}

namespace {

// Reads a binary PGM (P5) file.
std::optional<Picture> readPgm(const std::string& path) {
  const auto bytes = testsupport::readBytes(path);
  std::size_t at = 0;
  // Gives the next header word, skipping white space and comments from # to the end of the line.
  // At the end of the data it gives an empty word, on which std::stoi throws.
  auto token = [&]() {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(bytes[at])) {
        ++at;
      } else {
        break;
      }
    }
    std::string word;
    while (at < bytes.size() && !std::isspace(bytes[at])) word += static_cast<char>(bytes[at++]);
    return word;
  };
  if (token() != "P5") return std::nullopt;
  Picture picture;
  picture.width = std::stoi(token());
  picture.height = std::stoi(token());
  if (std::stoi(token()) != 255) return std::nullopt;
  // Exactly one white space byte parts the header from the pixels. Skipping more could eat pixels
  // whose values happen to be white space codes, such as 10 or 32.
  ++at;
  const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height;
  if (bytes.size() < at + size) return std::nullopt;
  picture.pixels.assign(bytes.begin() + at, bytes.begin() + at + size);
  return picture;
}

// The fraction is cut off, so 72.5 becomes "72", whereas drawnHere scales by the full value. Whole
// numbers keep the pictures the same size.
std::string dpiText(float dpi) { return std::to_string(static_cast<int>(dpi)); }

}  // namespace

// A missing tool, a failed run and an unusable picture all give nullopt, so a caller cannot tell
// them apart.
std::optional<Picture> drawnByMutool(const core::Bytes& pdf, float dpi) {
  if (!testsupport::haveTool("mutool")) return std::nullopt;
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), pdf);
  const auto result = testsupport::run(
      {"mutool", "draw", "-q", "-r", dpiText(dpi), "-c", "gray", "-o", dir.file("out.pgm"), dir.file("in.pdf"), "1"});
  if (result.exitCode != 0) return std::nullopt;
  return readPgm(dir.file("out.pgm"));
}

std::optional<Picture> drawnByPoppler(const core::Bytes& pdf, float dpi) {
  if (!testsupport::haveTool("pdftoppm")) return std::nullopt;
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), pdf);
  // With -singlefile the tool adds only the extension to the given root, so "out" becomes out.pgm
  // with no page number in it.
  const auto result = testsupport::run({"pdftoppm", "-r", dpiText(dpi), "-gray", "-f", "1", "-l", "1", "-singlefile",
                                        dir.file("in.pdf"), dir.file("out")});
  if (result.exitCode != 0) return std::nullopt;
  return readPgm(dir.file("out.pgm"));
}

namespace {

QJsonObject qpdfJson(const std::string& path, const std::string& key, const std::string& password) {
  std::vector<std::string> argv{"qpdf", "--json", "--json-key=" + key};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(path);
  const auto result = testsupport::run(argv);
  // Output that is not JSON parses to a null document, and its object is empty. The callers'
  // lookups then find nothing instead of failing.
  return QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
}

}  // namespace

QJsonObject qpdfObjects(const std::string& path, const std::string& password) {
  // The "qpdf" entry is an array of two: a header about the file first, then the map of objects.
  return qpdfJson(path, "qpdf", password).value("qpdf").toArray().at(1).toObject();
}

QJsonArray qpdfFields(const std::string& path, const std::string& password) {
  return qpdfJson(path, "acroform", password).value("acroform").toObject().value("fields").toArray();
}

std::vector<QJsonValue> qpdfPages(const QJsonObject& objects) {
  std::vector<QJsonValue> pages;
  const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
  const QJsonObject catalog = dictionaryOf(objects, trailer.value("/Root"));
  // Depth-first through the page tree; the depth bound keeps a looping tree finite.
  std::function<void(const QJsonValue&, int)> walk = [&](const QJsonValue& node, int depth) {
    const QJsonObject dict = dictionaryOf(objects, node);
    // Nodes deeper than 32 levels are left out without a report.
    if (depth > 32) return;
    if (dict.value("/Type").toString() == "/Page") {
      // The reference itself is kept, not the dictionary, so that objectNumber can be used on the
      // result.
      pages.push_back(node);
      return;
    }
    for (const auto& kid : resolved(objects, dict.value("/Kids")).toArray()) walk(kid, depth + 1);
  };
  walk(catalog.value("/Pages"), 0);
  return pages;
}

// atoi stops at the first space, so "12 0 R" gives 12. A value that is not a string gives 0.
int objectNumber(const QJsonValue& reference) { return std::atoi(reference.toString().toStdString().c_str()); }

QJsonValue resolved(const QJsonObject& objects, const QJsonValue& value) {
  if (!value.isString() || !value.toString().endsWith(" R")) return value;
  // The map's keys are the reference with "obj:" in front. An object that is not in the map ends
  // as an undefined value, which dictionaryOf turns into an empty dictionary.
  const QJsonObject object = objects.value("obj:" + value.toString()).toObject();
  if (object.contains("stream")) return object.value("stream").toObject().value("dict");
  return object.value("value");
}

QJsonObject dictionaryOf(const QJsonObject& objects, const QJsonValue& reference) {
  return resolved(objects, reference).toObject();
}

std::string textOf(const QJsonValue& value) {
  const std::string text = value.toString().toStdString();
  // Only the "u:" mark is taken off; names such as "/Page" and other strings come back as they
  // are.
  if (text.rfind("u:", 0) == 0) return text.substr(2);
  return text;
}

}  // namespace annotest
