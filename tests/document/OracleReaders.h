#pragma once
// What independent readers make of a saved file: qpdf's form view and check, the words poppler and MuPDF
// extract with their boxes, and Ghostscript's text.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace document::testing {

// One widget as `qpdf --json --json-key=acroform` lists it.
struct QpdfWidget {
  std::string fullName;
  std::string partialName;
  std::string fieldType;  // "/Tx", "/Btn", "/Ch", "/Sig"
  long long flags = 0;
  bool checkbox = false;
  bool radio = false;
  bool text = false;
  std::string value;            // "u:text" for strings, "/Name" for names
  std::string appearanceState;  // "/Yes", "/Off" or ""
  long long annotation = 0;     // the widget's object number
  int page = 0;                 // from 1
};

// `password` opens a file that needs one.
std::optional<std::vector<QpdfWidget>> qpdfWidgets(const std::string& path, const std::string& password = {});
// qpdf --check's exit code: 0 clean, 3 warnings, 2 errors.
int qpdfCheck(const std::string& path, const std::string& password = {});
bool qpdfSeesEncryption(const std::string& path, const std::string& password = {});

// A run of text with its box in the page's top-left space (points, y down, crop box origin).
struct PlacedText {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Words of `pdftotext -bbox`, per page.
std::vector<std::vector<PlacedText>> popplerWords(const std::string& path);
// Words (characters between spaces) of `mutool draw -F stext`, per page.
std::vector<std::vector<PlacedText>> mupdfWords(const std::string& path);
// `gs -sDEVICE=txtwrite` of the whole file.
std::string ghostscriptText(const std::string& path);

}  // namespace document::testing
