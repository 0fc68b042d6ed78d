#pragma once
// Documents and checks for the saving tests: an original with text on every page, a filled-in field, a text
// box and a note; the edits a user makes in the window; the save run the way the application runs it (the
// snapshot here, the bytes on a worker thread); and what qpdf's JSON view says about the saved file.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/PDFFileDocument.h"
#include "platform/core/Bytes.h"

namespace documenttest {

// Three Letter pages showing "First page", "Second page" and "Third page". Page 0 holds the text field
// "Name", the text box "Existing box" and the note "Delete me".
core::Bytes originalWithTextBox();
// One page showing "Merged page".
core::Bytes mergeSource();
// A 2 x 2 pixel PPM image.
core::Bytes tinyImage();

// Every kind of edit: "Name" filled with "Zofia"; a highlight, underline, strike-out, ink stroke, note and
// the new text box "New box" on page 0; the existing text box moved and retyped to "Edited box"; the note
// deleted; page 1 turned by 90 degrees; page 2 deleted; an image page and a copy of mergeSource() appended.
void editEverything(document::PDFFileDocument& document);

// The snapshot taken here, its bytes made on another thread, as a save does.
core::Bytes saveOnWorker(document::PDFFileDocument& document);

// One page as qpdf's JSON shows it.
struct QpdfPage {
  int rotate = 0;
  std::vector<std::string> annotationTypes;  // "/Highlight", ... in /Annots order
  std::vector<std::string> freeTextContents;
  bool hasImage = false;
};
// Nothing when qpdf is missing or fails.
std::optional<std::vector<QpdfPage>> qpdfPages(const std::string& path);

}  // namespace documenttest
