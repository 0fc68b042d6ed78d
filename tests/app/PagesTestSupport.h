#pragma once
// What the page command, export and printing tests share: a window on a small PDF, the "Pages" menu driven
// by mouse, and the text and page facts other readers find in a written file.

#include <QString>

#include <string>
#include <vector>

#include "AppFixtures.h"

namespace apptest {

// One window on `pdf`, written as `name` in its own folder, shown and in front.
struct PagesWindow {
  testsupport::TempDir dir;
  Application application;
  app::DocumentWindow* window = nullptr;
  explicit PagesWindow(const std::string& pdf, const std::string& name = "Dokument.pdf");
  document::PDFFileDocument& document() const;
  // The folder's file of that name.
  QString path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
};

// Clicks the control bar's "Pages" button, then the menu entry titled `title`.
void chooseFromPagesMenu(app::DocumentWindow* window, const QString& title);

// pdftotext's text of the file (with a user password when given); empty when it cannot read it.
std::string pdfText(const QString& path, const std::string& userPassword = {});

// The files in the folder, names only, sorted.
std::vector<std::string> filesIn(const std::string& folder);

// A PNG of a page of typed text, as a scanner gives it: black words on white at 150 dots per inch.
std::vector<std::uint8_t> scannedTextPng(const std::vector<QString>& lines);

}  // namespace apptest
