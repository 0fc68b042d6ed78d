#pragma once
// Helpers of the annotation, widget and text tests: generated text pages, pages drawn by MuPDF, mutool and
// poppler, and qpdf's JSON view of a file.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/core/Bytes.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace annotest {

// A PDF whose pages show the given lines in Helvetica 12, one line every 14 points from (72, 720) down.
// Every page has the media box [0 0 612 792] and the given /Rotate.
core::Bytes textPdf(const std::vector<std::vector<std::string>>& pageLines, int rotation = 0);

std::shared_ptr<pdf::Document> open(const core::Bytes& bytes);

// One annotation of each kind the editor's tools make, built with the calls their builders use, on no page.
struct Creator {
  const char* name;
  std::shared_ptr<pdf::Annotation> (*make)();
  std::optional<gfx::Rgba> color;
};
const std::vector<Creator>& editorToolAnnotations();
// The first page of a new document made of `pages` blank US Letter pages, opened from its bytes.
std::shared_ptr<pdf::Document> blankDocument(int pages = 1, int rotation = 0);

// A grey picture of a drawn page.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top first, 0 black ... 255 white
  // The smallest pixel rectangle holding every pixel darker than `threshold`; nothing when blank.
  std::optional<fz_irect> inkBounds(int threshold = 250) const;
};

// The first page drawn with its annotations at `dpi`: by this program's MuPDF, by mutool, by pdftoppm.
Picture drawnHere(pdf::Page& page, float dpi);
std::optional<Picture> drawnByMutool(const core::Bytes& pdf, float dpi);
std::optional<Picture> drawnByPoppler(const core::Bytes& pdf, float dpi);

// qpdf --json views of a file: the objects ("obj:N 0 R" -> object) and the form fields.
QJsonObject qpdfObjects(const std::string& path, const std::string& password = "");
QJsonArray qpdfFields(const std::string& path, const std::string& password = "");
// The page objects ("N 0 R") in page order.
std::vector<QJsonValue> qpdfPages(const QJsonObject& objects);
// The value of an object entry, following one "N 0 R" reference.
QJsonValue resolved(const QJsonObject& objects, const QJsonValue& value);
// The dictionary of an object (a stream's dictionary for streams).
QJsonObject dictionaryOf(const QJsonObject& objects, const QJsonValue& reference);
// The object number of "N 0 R".
int objectNumber(const QJsonValue& reference);
// A qpdf JSON string as text ("u:text" -> text).
std::string textOf(const QJsonValue& value);

}  // namespace annotest
