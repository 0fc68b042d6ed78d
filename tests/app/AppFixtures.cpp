/*
 * Supplies the application tests with isolated settings, small PDFs built in memory, and windows
 * opened on them. A PDF goes from linesPdf() or pagesPdf(), through encrypted() where wanted, to
 * writeFile(), whose path openWindow() takes. encrypted() and openWindow() signal failure with an
 * empty or null result for the caller to check, while menuAction() and saveScreenshot() record a
 * test failure themselves.
 */
#include "AppFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include "platform/core/Settings.h"
#include "support/PdfFromObjects.h"

namespace apptest {

FreshSettings::FreshSettings() {
  core::Settings::setStorageForTesting(QString::fromStdString(dir_.file("RAVAvidir.ini")));
}

Application::Application() {
  // The lambda writes through `this`, which is valid for as long as signals can arrive because the
  // sender is a member of the same object.
  QObject::connect(&context, &app::AppContext::finished, [this] { ++finished; });
}

std::string linesPdf(const std::vector<std::vector<std::string>>& pages) {
  // An entry's index plus one is its object number. Entry 1, the page tree, stays empty until the
  // loop has collected the kids.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");  // 3
  for (const auto& lines : pages) {
    // Three objects come first, so page one is object 4 with its content in 5, page two 6 and 7.
    // The page refers to page + 1, so its content must be pushed directly after it.
    const int page = int(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    std::string text = "BT /F1 48 Tf 72 600 Td";
    // Lines enter the PDF string literals unescaped, so callers must escape backslashes and
    // unbalanced parentheses. Baselines fall at 600, 540, 480 and so on.
    for (const std::string& line : lines) text += " (" + line + ") Tj 0 -60 Td";
    text += " ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    // The length counts the text alone; the newline before "endstream" is not part of the data.
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return testsupport::pdfFromObjects(objects);
}

std::string pagesPdf(int pages) {
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < pages; ++i) lines.push_back({"Page " + std::to_string(i + 1)});
  return linesPdf(lines);
}

std::string encrypted(const std::string& pdf, const std::string& userPassword, const std::string& ownerPassword,
                      const std::vector<std::string>& restrictions) {
  if (!testsupport::haveTool("qpdf")) return {};
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), {pdf.begin(), pdf.end()});
  std::vector<std::string> argv = {"qpdf", "--encrypt", userPassword, ownerPassword, "256"};
  argv.insert(argv.end(), restrictions.begin(), restrictions.end());
  argv.insert(argv.end(), {"--", dir.file("in.pdf"), dir.file("out.pdf")});
  const auto result = testsupport::run(argv);
  // qpdf exits with 3 when it wrote the output but had warnings, so that file is still used.
  if (result.exitCode != 0 && result.exitCode != 3) return {};
  const auto bytes = testsupport::readBytes(dir.file("out.pdf"));
  return {bytes.begin(), bytes.end()};
}

QString writeFile(const testsupport::TempDir& dir, const std::string& name, const std::string& contents) {
  testsupport::writeBytes(dir.file(name), {contents.begin(), contents.end()});
  return QString::fromStdString(dir.file(name));
}

QString shownError(const Application& application) {
  for (app::DocumentWindow* window : application.context.windows()) {
    // The first window with an error wins; failing that, the latest prompted error is returned, or
    // a null string if there was none.
    if (window->errorMessage()) return window->errorAlert()->informativeText() + ": " + *window->errorMessage();
  }
  return application.prompts.errors.isEmpty() ? QString() : application.prompts.errors.back();
}

void saveScreenshot(const QImage& image, const QString& name) {
  // A fatal assertion returns from the function, so nothing is saved for a null image.
  ASSERT_FALSE(image.isNull());
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/../screenshots");
  QDir().mkpath(folder);
  // The platform name keeps runs on different Qt platforms from overwriting each other's images.
  const QString path = QDir(folder).absoluteFilePath(name + "-" + QGuiApplication::platformName() + ".png");
  EXPECT_TRUE(image.save(path)) << path.toStdString();
}

void activate(QWidget* window) {
  window->show();
  QApplication::setActiveWindow(window);
  window->activateWindow();
  (void)QTest::qWaitForWindowActive(window);
}

QAction* menuAction(app::DocumentWindow* window, const QString& text) {
  // The search is recursive, so submenu items are found too; the text must match exactly,
  // including any "&" mnemonic.
  for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
    if (action->text() == text) return action;
  }
  ADD_FAILURE() << "no menu item " << text.toStdString();
  return nullptr;
}

app::DocumentWindow* openWindow(Application& application, const QString& path) {
  document::PDFFileDocument* document = application.context.controller().openFile(path);
  return document ? application.context.windowOf(document) : nullptr;
}

}  // namespace apptest
