// Exported and extracted copies as written files, checked by other readers (qpdf, pdftotext, pdftoppm):
// what the save dialog is asked, what lands on disk, and that nothing else does.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "PagesTestSupport.h"
#include "support/QtTestChecks.h"
#include "app/ControlBar.h"
#include "app/CopyExport.h"
#include "app/ExportSheet.h"
#include "app/PagesMenu.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "support/PdfFromObjects.h"
#include "watchdog/Watcher.h"

namespace {

using apptest::PagesWindow;
using document::PDFWriting::Options;

// A page of text with a red square annotation over its lower left, printed.
std::string annotatedPdf() {
  // The word is drawn at 72, 700, well above the square that ends at y 300, so a test can look for
  // the text and sample the square's pixels without one disturbing the other.
  const std::string contents = "BT /F1 24 Tf 72 700 Td (Kwiatkowski) Tj ET";
  // The appearance is drawn in its own 200 by 200 box. The annotation's rectangle runs from 100 to
  // 300 both ways, the same size, so the red is moved onto the page without scaling.
  const std::string square = "1 0 0 rg 0 0 200 200 re f";
  // Objects are numbered by their place in this list, starting at 1: "4 0 R" is the page, the
  // fourth entry, and "7 0 R" the square's appearance. Adding or moving an entry means renumbering
  // the references. The stream lengths are computed from the strings, so the drawing can change
  // freely.
  return testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
      "/Contents 5 0 R /Annots [6 0 R] >>",
      "<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents + "\nendstream",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 300 300] /F 4 /C [1 0 0] /AP << /N 7 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length " + std::to_string(square.size()) +
          " >>\nstream\n" + square + "\nendstream",
  });
}

// A PDF of image pages, each a scan of the lines.
std::string scannedPdf(int pages, const std::vector<QString>& lines) {
  auto document = pdf::Document::createEmpty();
  // One picture serves every page. The pages carry no text of their own, so text found in an
  // exported copy has to come from recognition.
  const auto png = apptest::scannedTextPng(lines);
  for (int index = 0; index < pages; ++index) document->insertImagePage(index, png);
  const core::Bytes bytes = document->write();
  return {bytes.begin(), bytes.end()};
}

// Runs the export and waits for its end; true when the file was written.
bool exportAndWait(PagesWindow& w, const Options& options, int seconds = 30) {
  // Empty means the export has not answered yet, which a plain bool could not tell apart from an
  // answer of false.
  std::optional<bool> written;
  app::exportDocument(*w.window, w.application.context.controller(), options, [&](bool ok) { written = ok; });
  (void)QTest::qWaitFor([&] { return written.has_value(); }, seconds * 1000);
  // Running out of time reads as false, just like a reported failure. Slow exports therefore need
  // a larger limit: the recognition test passes 120 seconds in place of the default 30.
  return written.value_or(false);
}

// The words between white space.
std::vector<std::string> words(const std::string& text) {
  // Both the expected lines and the text another reader extracts are cut up this way, so
  // differences in line breaks and spacing do not count.
  std::vector<std::string> found;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) found.push_back(word);
  return found;
}

TEST(CopyExport, ExtractionWritesTheValidSelectedPagesOnce) {
  // The selection holds page indices from 0, while the texts on the pages count from 1: index 1 is
  // the page that says "Page 2".
  struct Case {
    const char* what;
    std::set<int> selection;
    std::vector<std::string> pageTexts;  // none: nothing to extract
  };
  // With three pages the valid indices are 0 to 2, so 7 is dropped and {1, 7} leaves one page. The
  // set removes duplicates and sorts, so {2, 0} is extracted in page order, as "Page 1" and then
  // "Page 3". With 7 alone nothing is left.
  const Case cases[] = {
      {"{1, 1, 7} of 3", {1, 7}, {"Page 2"}},
      {"{2, 0}", {2, 0}, {"Page 1", "Page 3"}},
      {"{7} of 3", {7}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own window and folder, so the listing at the end holds just what this
    // case wrote.
    PagesWindow w(apptest::pagesPdf(3), "Wniosek.pdf");
    ASSERT_NE(w.window, nullptr);
    w.document().setSelectedPageIndices(c.selection);
    const QString target = w.path("Wyciąg.pdf");
    // The scripted prompts answer the save dialog with this path. Without a queued path the dialog
    // counts as cancelled.
    w.application.prompts.savePaths.push_back(target);
    std::optional<bool> written;
    app::extractSelectedPages(*w.window, w.application.context.controller(), [&](bool ok) { written = ok; });
    QTRY_VERIFY(written.has_value());
    // An extraction with no valid page has to fail before the dialog: the user gets the alert, no
    // path is proposed and the queued target stays unwritten.
    if (c.pageTexts.empty()) {
      EXPECT_FALSE(*written);
      EXPECT_EQ(w.window->errorMessage().value_or(QString()), "There are no pages to export.");
      EXPECT_TRUE(w.application.prompts.proposedPaths.isEmpty()) << "no dialog";
      EXPECT_FALSE(QFileInfo::exists(target));
      continue;
    }
    EXPECT_TRUE(*written);
    EXPECT_TRUE(w.application.prompts.proposedPaths.front().endsWith("/Extracted.pdf"));
    const auto extracted = pdf::Document::openFile(target.toStdString());
    // This has to stop the test on a mismatch, because the loop below uses the page number to
    // index the expected texts.
    ASSERT_EQ(extracted->pageCount(), int(c.pageTexts.size()));
    EXPECT_EQ(extracted->attributes()["Producer"], "RAV Avidir");
    std::string previous;
    for (int page = 0; page < extracted->pageCount(); ++page) {
      // The same number for first and last limits the reader to one page, which checks the order
      // of the pages and not just their presence. The tool counts pages from 1, hence the added
      // one.
      const auto text = testsupport::run({"pdftotext", "-f", std::to_string(page + 1), "-l", std::to_string(page + 1),
                                          target.toStdString(), "-"});
      EXPECT_NE(text.out.find(c.pageTexts[page]), std::string::npos) << text.out;
    }
    // The whole folder is compared, so a temporary file left beside the copy would fail the test
    // as well.
    EXPECT_EQ(apptest::filesIn(w.dir.path()), (std::vector<std::string>{"Wniosek.pdf", "Wyciąg.pdf"}));
    // The document itself is not changed by a copy.
    EXPECT_FALSE(w.window->isWindowModified());
  }
}

TEST(CopyExport, ExtractionFromThePagesMenu) {
  PagesWindow w(apptest::pagesPdf(3));
  ASSERT_NE(w.window, nullptr);
  w.document().setSelectedPageIndices({0, 2});
  w.application.prompts.savePaths.push_back(w.path("Dwie strony.pdf"));
  // The menu route gives the test no callback, so the appearance of the file is what it waits for.
  apptest::chooseFromPagesMenu(w.window, "Extract Selected Pages…");
  QTRY_VERIFY(QFileInfo::exists(w.path("Dwie strony.pdf")));
  EXPECT_EQ(pdf::Document::openFile(w.dir.file("Dwie strony.pdf"))->pageCount(), 2);
}

TEST(CopyExport, ExtractionFromTheMenuNeedsNoAssemblyPermissionOnTheThumbnailRoad) {
  // The empty user password lets the file open without a question, while the restriction takes
  // away the right to assemble pages. An empty result means the tool that encrypts is missing.
  const std::string restricted = apptest::encrypted(apptest::pagesPdf(3), "", "owner", {"--assemble=n"});
  if (restricted.empty()) GTEST_SKIP() << "qpdf missing";
  PagesWindow w(restricted);
  ASSERT_NE(w.window, nullptr);
  w.document().setSelectedPageIndices({2});
  w.application.prompts.savePaths.push_back(w.path("Strona.pdf"));
  // The request is posted on the window's bus as the thumbnails' road, going round the Pages
  // button, which is disabled for a file without assembly permission. The document travels as a
  // plain QObject pointer in the variant.
  w.window->bus().post(QStringLiteral("ravavidir.extractPages"), QVariant::fromValue<QObject*>(&w.document()));
  QTRY_VERIFY(QFileInfo::exists(w.path("Strona.pdf")));
  EXPECT_NE(apptest::pdfText(w.path("Strona.pdf")).find("Page 3"), std::string::npos);
}

TEST(CopyExport, CancelledDialogsWriteNothingAndSayNothing) {
  PagesWindow w(apptest::pagesPdf(3));
  ASSERT_NE(w.window, nullptr);
  w.document().setSelectedPageIndices({0});
  // No save path is queued here, so both dialogs come back cancelled. Two separate results show
  // that each operation still reports its end.
  std::optional<bool> extracted, exported;
  app::extractSelectedPages(*w.window, w.application.context.controller(), [&](bool ok) { extracted = ok; });
  // The options are, in order, flatten, recognise text, user password and owner password. Asking
  // for real work here shows that a cancelled dialog ends the export whatever was chosen.
  app::exportDocument(*w.window, w.application.context.controller(), Options{true, false, "a", "b"},
                      [&](bool ok) { exported = ok; });
  QTRY_VERIFY(extracted.has_value() && exported.has_value());
  EXPECT_FALSE(*extracted || *exported);
  // Both dialogs did open, so the missing files come from the cancelling and not from an export
  // that stopped earlier.
  EXPECT_EQ(w.application.prompts.proposedPaths.size(), 2);
  EXPECT_FALSE(w.window->errorMessage());
  EXPECT_EQ(apptest::filesIn(w.dir.path()), std::vector<std::string>{"Dokument.pdf"});
}

TEST(CopyExport, ExportWithoutOptionsIsExactlyThePrintableCopy) {
  PagesWindow w(apptest::pagesPdf(2));
  ASSERT_NE(w.window, nullptr);
  w.application.prompts.savePaths.push_back(w.path("Eksport.pdf"));
  ASSERT_TRUE(exportAndWait(w, Options{}));
  EXPECT_TRUE(w.application.prompts.proposedPaths.front().endsWith("/Exported.pdf"));
  // The printable copy is made a second time after the export, so the comparison relies on the
  // writer giving the same bytes for an unchanged document.
  const core::Bytes printable = w.document().printableData();
  EXPECT_EQ(testsupport::readBytes(w.dir.file("Eksport.pdf")), std::vector<std::uint8_t>(printable.begin(), printable.end()));
  EXPECT_EQ(apptest::filesIn(w.dir.path()), (std::vector<std::string>{"Dokument.pdf", "Eksport.pdf"}));
}

TEST(CopyExport, PasswordsGiveAesRevisionFourThatOtherReadersOpen) {
  if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdftotext")) GTEST_SKIP() << "qpdf or poppler missing";
  struct Case {
    const char* what;
    Options options;
    std::string openWith;  // what pdftotext needs
  };
  // The last column is the password a reader needs to open the copy. With an owner password alone
  // the user password is empty, so the file opens without one, though it is still encrypted.
  const Case cases[] = {
      {"both passwords", {false, false, "tajne", "szef"}, "tajne"},
      {"user password as owner too", {false, false, "tajne", "tajne"}, "tajne"},
      {"owner password only", {false, false, "", "szef"}, ""},
      // Written as Latin-1 bytes, which is what other readers are given.
      {"a Latin-1 password", {false, false, "Müller", "Müller"}, "M\xfcller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagesWindow w(apptest::pagesPdf(2));
    ASSERT_NE(w.window, nullptr);
    const QString target = w.path("Zabezpieczony.pdf");
    w.application.prompts.savePaths.push_back(target);
    ASSERT_TRUE(exportAndWait(w, c.options));
    // The encryption is inspected with the owner password, which is set in every case, including
    // the one whose user password is empty.
    const std::string shown =
        testsupport::qpdfShowEncryption(target.toStdString(), c.options.ownerPassword);
    EXPECT_NE(shown.find("R = 4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("AESv2"), std::string::npos) << shown;
    // The first eight bytes are the whole version mark. Both strings have the same length and
    // differ at most in their digits, so comparing them as text orders the versions: "%PDF-1.7"
    // passes and "%PDF-1.4" fails. AESv2 encryption belongs to PDF 1.6 and later. The temporary
    // bytes live until the string has copied them.
    const std::string header(reinterpret_cast<const char*>(testsupport::readBytes(target.toStdString()).data()), 8);
    EXPECT_GE(header, std::string("%PDF-1.6"));
    EXPECT_NE(apptest::pdfText(target, c.openWith).find("Page 2"), std::string::npos);
    // The case with just an owner password is left out, since that copy is meant to open without
    // one.
    if (!c.openWith.empty()) {
      EXPECT_EQ(apptest::pdfText(target), "") << "opens only with its password";
    }
    EXPECT_EQ(apptest::filesIn(w.dir.path()), (std::vector<std::string>{"Dokument.pdf", "Zabezpieczony.pdf"}));
  }
}

TEST(CopyExport, FlattenedExportHasNoAnnotationsButShowsTheirMarks) {
  if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "qpdf or poppler missing";
  PagesWindow w(annotatedPdf());
  ASSERT_NE(w.window, nullptr);
  const QString target = w.path("Spłaszczony.pdf");
  w.application.prompts.savePaths.push_back(target);
  // No passwords are set, so the tools below can read the copy without being given one.
  ASSERT_TRUE(exportAndWait(w, Options{true, false, "", ""}));
  const auto json = testsupport::run({"qpdf", "--json", target.toStdString()});
  ASSERT_EQ(json.exitCode, 0);
  // The search runs over the dump of the whole file, so an annotation list left on any object
  // would be found, not just one on the page.
  EXPECT_EQ(json.out.find("/Annots"), std::string::npos);
  // This is a name without its ending: with -singlefile the tool adds ".png" itself and no page
  // number.
  const std::string png = w.dir.file("page");
  // At 72 dots per inch one pixel is one PDF point, so page coordinates can be used directly on
  // the picture.
  ASSERT_EQ(testsupport::run({"pdftoppm", "-r", "72", "-png", "-singlefile", target.toStdString(), png}).exitCode, 0);
  const QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  // PDF counts y from the bottom and the image from the top, so the square's centre at 200, 200 is
  // pixel 200, 592.
  EXPECT_EQ(page.pixelColor(200, 792 - 200), QColor(255, 0, 0)) << "the square";
  // This point is at the same height but 100 points right of the square's edge at 300, so it shows
  // that the red did not spread or move.
  EXPECT_EQ(page.pixelColor(400, 792 - 200), QColor(255, 255, 255));
  EXPECT_NE(apptest::pdfText(target).find("Kwiatkowski"), std::string::npos);
}

TEST(CopyExport, FailedWritesLeaveNothingBeside) {
  PagesWindow w(apptest::pagesPdf(2));
  ASSERT_NE(w.window, nullptr);
  // A folder where the file would go: the write cannot replace it.
  std::filesystem::create_directory(w.dir.file("Zajęte.pdf"));
  w.application.prompts.savePaths.push_back(w.path("Zajęte.pdf"));
  EXPECT_FALSE(exportAndWait(w, Options{false, false, "tajne", "tajne"}));
  // The message names the file that could not be written, not the document that was exported.
  EXPECT_EQ(apptest::shownError(w.application), "Zajęte.pdf: The PDF could not be written.");
  EXPECT_EQ(apptest::filesIn(w.dir.path()), (std::vector<std::string>{"Dokument.pdf", "Zajęte.pdf"}));
  // The folder in the way must stay empty too: neither the copy nor a temporary file may end up
  // inside it.
  EXPECT_TRUE(apptest::filesIn(w.dir.file("Zajęte.pdf")).empty());
}

TEST(CopyExport, TheSheetsExportGoesThroughTheSaveDialog) {
  PagesWindow w(apptest::pagesPdf(2));
  ASSERT_NE(w.window, nullptr);
  auto* pages = w.window->findChild<app::PagesMenu*>();
  ASSERT_NE(pages, nullptr);
  w.application.prompts.savePaths.push_back(w.path("Kopia"));  // ".pdf" is added
  w.window->controlBar()->exportButton()->click();
  // The sheet is not expected to be there as soon as the click returns, so the test waits for it
  // before pressing its button.
  QTRY_VERIFY(pages->exportSheet());
  QTest::mouseClick(pages->exportSheet()->exportButton(), Qt::LeftButton);
  QTRY_VERIFY(QFileInfo::exists(w.path("Kopia.pdf")));
  EXPECT_NE(apptest::pdfText(w.path("Kopia.pdf")).find("Page 1"), std::string::npos);
}

TEST(CopyExport, RecognisedTextOfAScanIsFoundByOtherReaders) {
  if (!testsupport::haveTool("pdftotext")) GTEST_SKIP() << "poppler missing";
  const std::vector<QString> lines = {"Grzegorz Brzęczyszczykiewicz wrote", "seventeen letters about the",
                                      "quick brown fox jumping over", "lazy dogs near Chrząszczyrzewoszyce"};
  PagesWindow w(scannedPdf(1, lines));
  ASSERT_NE(w.window, nullptr);
  // The scan must start without text: the reader may give nothing but spaces, line ends and page
  // breaks. Otherwise the words matched later would prove nothing about recognition.
  ASSERT_TRUE(apptest::pdfText(w.path("Dokument.pdf")).find_first_not_of(" \n\f") == std::string::npos);
  const QString target = w.path("Rozpoznany.pdf");
  w.application.prompts.savePaths.push_back(target);
  ASSERT_TRUE(exportAndWait(w, Options{false, true, "", ""}, 120));
  const std::vector<std::string> found = words(apptest::pdfText(target));
  int expected = 0, matched = 0;
  for (const QString& line : lines) {
    // Any byte with its high bit set marks a word as not plain ASCII in UTF-8. Such words are left
    // out of both counts.
    for (const std::string& word : words(line.toStdString())) {
      // The English data reads Polish letters as plain ones.
      if (std::any_of(word.begin(), word.end(), [](char c) { return c & 0x80; })) continue;
      ++expected;
      // A word counts when it appears as a whole anywhere in the copy's text. The order of the
      // words is not checked.
      if (std::find(found.begin(), found.end(), word) != found.end()) ++matched;
    }
  }
  // Nine in ten words must be found, in whole numbers to avoid rounding. Of the 14 plain words 13
  // are needed, since 130 reaches 126 and 120 does not; one misread word is tolerated.
  EXPECT_GE(matched * 10, expected * 9) << matched << " of " << expected << " words in:\n" << apptest::pdfText(target);
  EXPECT_EQ(apptest::filesIn(w.dir.path()), (std::vector<std::string>{"Dokument.pdf", "Rozpoznany.pdf"}));
}

TEST(CopyExport, ALongRecognitionKeepsTheWindowAnswering) {
  testsupport::TempDir state;
  // Hang reports go under the state folder, so this moves them into a temporary one before the
  // watcher exists. The test can then list them without meeting reports from elsewhere.
  testsupport::ScopedEnvironment stateHome("XDG_STATE_HOME", state.path());
  PagesWindow w(scannedPdf(20, {"Twenty pages of scanned text", "read while the window answers"}));
  ASSERT_NE(w.window, nullptr);
  // The watchdog as the program runs it, except that the progress dialog excuses no wait.
  watchdog::Watcher::Hooks hooks = watchdog::Watcher::defaultHooks();
  int reports = 0;
  // The original hook is kept and called after counting, so a report is still written and its text
  // can be shown when the test fails.
  const auto write = hooks.reportStall;
  hooks.reportStall = [&reports, write](const auto& thread, bool followUp, double seconds, auto& path) {
    ++reports;
    write(thread, followUp, seconds, path);
  };
  hooks.mainLoopIsModal = [] { return false; };
  auto watcher = watchdog::Watcher::create(hooks, watchdog::Watcher::Timing{});
  watcher->installWatcher();
  w.application.prompts.savePaths.push_back(w.path("Dwadzieścia.pdf"));
  std::optional<bool> written;
  app::exportDocument(*w.window, w.application.context.controller(), Options{false, true, "", ""},
                      [&](bool ok) { written = ok; });
  QProgressDialog* progress = nullptr;
  // The dialog is created some time after the export starts, so the search is repeated on each try
  // and the pointer is set inside the condition.
  QTRY_VERIFY((progress = w.window->findChild<QProgressDialog*>()) && progress->isVisible());
  EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
  // The progress counts pages, one step for each of the 20.
  EXPECT_EQ(progress->maximum(), 20);
  // Waiting this way runs the event loop, so a stall the watcher sees comes from the export's own
  // work on the main thread and not from the test blocking it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 300'000));
  ASSERT_TRUE(*written);
  // Ending the watcher before the count is read limits the measured time to the export, leaving
  // out the slow checks that follow.
  watcher.reset();
  EXPECT_EQ(reports, 0);
  // The folder may be missing when nothing was reported. If it exists, the text of each report
  // goes into the test output, because the temporary folder does not outlive the test.
  if (std::filesystem::exists(state.file("RAVAvidir"))) {
    for (const std::string& report : apptest::filesIn(state.file("RAVAvidir"))) {
      const auto text = testsupport::readBytes(state.file("RAVAvidir/" + report));
      ADD_FAILURE() << "hang report " << report << ":\n" << std::string(text.begin(), text.end());
    }
  }
  const auto copy = pdf::Document::openFile(w.dir.file("Dwadzieścia.pdf"));
  EXPECT_EQ(copy->pageCount(), 20);
  // Reading the last page shows that recognition went through the whole document, which the page
  // count alone would not.
  const auto lastPage = testsupport::run({"pdftotext", "-f", "20", "-l", "20", w.dir.file("Dwadzieścia.pdf"), "-"});
  EXPECT_NE(lastPage.out.find("scanned"), std::string::npos) << lastPage.out;
}

TEST(CopyExport, CancelledRecognitionWritesNothing) {
  PagesWindow w(scannedPdf(6, {"Six pages nobody waits for"}));
  ASSERT_NE(w.window, nullptr);
  w.application.prompts.savePaths.push_back(w.path("Anulowany.pdf"));
  std::optional<bool> written;
  app::exportDocument(*w.window, w.application.context.controller(), Options{false, true, "tajne", ""},
                      [&](bool ok) { written = ok; });
  QProgressDialog* progress = nullptr;
  QTRY_VERIFY((progress = w.window->findChild<QProgressDialog*>()) && progress->isVisible());
  // A progress dialog has a single push button by default, the one that cancels, so the first one
  // found is enough.
  QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
  QTRY_VERIFY(written.has_value());
  // Cancelling is reported as false like a failure, but the user asked for it, so no alert may
  // follow.
  EXPECT_FALSE(*written);
  EXPECT_FALSE(w.window->errorMessage());
  // The pages still being read finish on their workers and are dropped.
  QTRY_VERIFY(!w.window->findChild<QProgressDialog*>());
  EXPECT_EQ(apptest::filesIn(w.dir.path()), std::vector<std::string>{"Dokument.pdf"});
}

}  // namespace
