// Printing with the dialog step put in the dialog's place: what reaches a PDF file, which choices become CUPS
// options, and when nothing is printed and the user is told why.

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>
#include <sstream>

#include <QFileInfo>

#include "PagesTestSupport.h"
#include "support/QtTestChecks.h"
#include "app/DocumentPrinting.h"
#include "document/PDFFileDocument.h"
#include "platform/ui/PrintService.h"
#include "support/PdfFromObjects.h"

namespace {

using apptest::PagesWindow;
using ui::PrintService;

// Three pages of their own sizes: landscape Letter, a smaller portrait A5, and Letter turned by /Rotate 90.
std::string mixedPagesPdf() {
  // An object's number is its place in this list counted from 1: catalog 1, page tree 2, font 3.
  // The loop then adds two objects per page, so pages land on 4, 6 and 8, the numbers /Kids names,
  // with their content streams on 5, 7 and 9. Another object put in front of the pages would break
  // these references.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  // The third entry carries /Rotate along with its box; the string goes in right after /MediaBox,
  // so the extra key becomes part of the page dictionary.
  const char* boxes[] = {"[0 0 792 612]", "[0 0 420 595]", "[0 0 612 792] /Rotate 90"};
  for (int page = 0; page < 3; ++page) {
    const std::string text = "BT /F1 24 Tf 40 300 Td (Strona " + std::to_string(page + 1) + ") Tj ET";
    // The size is read before this page is added: with 3 objects present the page becomes object 4
    // and its contents 3 + 2 = 5, the stream pushed next.
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(boxes[page]) +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(objects.size() + 2) + " 0 R >>");
    // /Length counts the drawing text alone, not the line ends that set it off from the stream
    // keywords.
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  return testsupport::pdfFromObjects(objects);
}

// pdfinfo's "Page N size" and "Page N rot" lines of pages 1 to 3.
std::vector<std::string> pageFacts(const QString& path) {
  // Asking up to page 3 also serves the two-page output, which simply yields fewer lines.
  const auto info = testsupport::run({"pdfinfo", "-f", "1", "-l", "3", path.toStdString()});
  std::vector<std::string> facts;
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);) {
    // The blank after "Page" matters: it keeps the per-page lines and drops the "Pages:" total.
    if (line.rfind("Page ", 0) != 0) continue;
    // Cuts off what follows the unit, such as a paper name in brackets, so only the numbers are
    // compared.
    if (line.find(" size:") != std::string::npos) line = line.substr(0, line.find(" pts") + 4);
    // Runs of blanks used for column alignment shrink to one, so "Page    1 rot:    0" becomes
    // "Page 1 rot: 0".
    line.erase(std::unique(line.begin(), line.end(), [](char a, char b) { return a == ' ' && b == ' '; }), line.end());
    facts.push_back(line);
  }
  return facts;
}

// A dialog step that answers at once after `choose` set the printer up; counts its showings.
struct ScriptedDialog {
  int shown = 0;
  QString docName;
  std::function<void(QPrinter&)> choose;
  bool accept = true;
  PrintService::DialogStep step() {
    // The step holds a pointer to this object, so the ScriptedDialog must stay in place and alive
    // while the service may still call it.
    return [this](QPrinter& printer, int, QWidget*, std::function<void(bool)> answer) {
      ++shown;
      // Read before `choose` runs, so it is the title the caller gave the printer and not one a
      // test set.
      docName = printer.docName();
      // Calling an empty std::function throws, and several tests leave `choose` unset.
      if (choose) choose(printer);
      answer(accept);
    };
  }
};

// Stands for the user picking a PDF file as the target. The format is set outright, so it does not
// hang on the suffix of the file name.
void printToFile(QPrinter& printer, const QString& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
}

// Runs the whole path from Ctrl+P to the finished file. Output pages are numbered afresh: with
// pages 2 to 3 chosen, the A5 page is page 1 of the output. The turn has to survive as a rotation
// of 90 on an unchanged 612 x 792 box.
TEST(Printing, ToAFileEachPageKeepsItsOwnSizeAndTurn) {
  if (!testsupport::haveTool("pdfinfo")) GTEST_SKIP() << "poppler missing";
  struct Case {
    const char* what;
    // First and last page counted from 1, both included; nullopt leaves the printer's range
    // untouched.
    std::optional<std::pair<int, int>> range;
    std::vector<std::string> facts;
  };
  const Case cases[] = {
      {"every page",
       std::nullopt,
       {"Page 1 size: 792 x 612 pts", "Page 1 rot: 0", "Page 2 size: 420 x 595 pts", "Page 2 rot: 0",
        "Page 3 size: 612 x 792 pts", "Page 3 rot: 90"}},
      {"pages 2 to 3", std::pair{2, 3},
       {"Page 1 size: 420 x 595 pts", "Page 1 rot: 0", "Page 2 size: 612 x 792 pts", "Page 2 rot: 90"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own window and folder, so the file listing at the end sees nothing from
    // the case before.
    PagesWindow w(mixedPagesPdf(), "Mieszane.pdf");
    ASSERT_NE(w.window, nullptr);
    ScriptedDialog dialog;
    const QString target = w.path("Wydruk.pdf");
    dialog.choose = [&](QPrinter& printer) {
      printToFile(printer, target);
      if (c.range) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(c.range->first, c.range->second);
      }
    };
    // Must come before the key press, or the real dialog would open and wait for a user.
    w.application.context.printService().setDialogStep(dialog.step());
    QTest::keySequence(w.window, QKeySequence("Ctrl+P"));
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.docName, "Mieszane.pdf");
    // Polled, so a file that appears only after the key press has returned still counts.
    QTRY_VERIFY(QFileInfo::exists(target));
    EXPECT_EQ(pageFacts(target), c.facts);
    // Sizes alone do not show which page was printed; the caption of the first chosen page does.
    EXPECT_NE(apptest::pdfText(target).find(c.range ? "Strona 2" : "Strona 1"), std::string::npos);
    EXPECT_FALSE(w.window->errorMessage());
    // An exact listing, so a helper file left beside the output fails the test as well.
    EXPECT_EQ(apptest::filesIn(w.dir.path()), (std::vector<std::string>{"Mieszane.pdf", "Wydruk.pdf"}));
  }
}

// Uses the service without a window. printPDF answers at once whether the bytes can be printed; on
// false the dialog must not have been shown, and on true the result comes through the callback.
TEST(Printing, TheServiceRefusesBytesItCannotPrintBeforeAnyDialog) {
  const std::string pdf = apptest::pagesPdf(3);
  const std::string locked = apptest::encrypted(pdf, "hasło", "owner");
  const std::string openToAll = apptest::encrypted(pdf, "", "owner");
  struct Case {
    const char* what;
    std::string bytes;
    bool printable;
  };
  std::vector<Case> cases = {
      {"a PDF", pdf, true},
      {"not a PDF", "%PDF-1.4 nothing else", false},
      {"no bytes", "", false},
      {"no page", testsupport::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}), false},
  };
  // The helper gives back an empty string when it cannot encrypt. Both files are made the same
  // way, so one check decides for both cases.
  if (!locked.empty()) {
    cases.push_back({"locked to a password", locked, false});
    cases.push_back({"encrypted, the empty password opens it", openToAll, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    PrintService service;
    ScriptedDialog dialog;
    const QString target = QString::fromStdString(dir.file("out.pdf"));
    dialog.choose = [&](QPrinter& printer) { printToFile(printer, target); };
    service.setDialogStep(dialog.step());
    std::optional<PrintService::Result> result;
    const core::Bytes bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(service.printPDF(bytes, "Zadanie", nullptr, [&](const PrintService::Result& r) { result = r; }), c.printable);
    EXPECT_EQ(dialog.shown, c.printable ? 1 : 0);
    if (!c.printable) continue;
    QTRY_VERIFY(result.has_value());
    EXPECT_EQ(result->outcome, PrintService::Outcome::toFile);
    // Page indexes count from 0, so three pages with no range chosen are 0, 1 and 2.
    EXPECT_EQ(result->pages, (std::vector<int>{0, 1, 2}));
    // For a file, the result only says which pages are wanted; the test passes them to the app's
    // writer together with the source bytes.
    app::writePrintedPages(bytes, result->pages, target);
    EXPECT_NE(apptest::pdfText(target).find("Page 3"), std::string::npos);
  }
}

TEST(Printing, CancelledOrForbiddenPrintsNothing) {
  // The empty user password lets the file open without asking, so the print permission is the one
  // thing standing in the way.
  const std::string noPrinting = apptest::encrypted(apptest::pagesPdf(2), "", "owner", {"--print=none"});
  if (noPrinting.empty()) GTEST_SKIP() << "qpdf missing";
  {
    PagesWindow w(noPrinting);
    ASSERT_NE(w.window, nullptr);
    ScriptedDialog dialog;
    w.application.context.printService().setDialogStep(dialog.step());
    w.window->postCommand(QStringLiteral("ravavidir.print"));
    EXPECT_EQ(dialog.shown, 0);
    // A missing message turns into an empty string, which fails the comparison instead of
    // throwing.
    EXPECT_EQ(w.window->errorMessage().value_or(QString()), "Printing is not permitted for this PDF.");
  }
  {
    PagesWindow w(apptest::pagesPdf(2));
    ASSERT_NE(w.window, nullptr);
    ScriptedDialog dialog;
    dialog.accept = false;
    // The target is set although the answer is no, so printing in spite of the refusal would leave
    // Nie.pdf in the folder.
    dialog.choose = [&](QPrinter& printer) { printToFile(printer, w.path("Nie.pdf")); };
    w.application.context.printService().setDialogStep(dialog.step());
    w.window->postCommand(QStringLiteral("ravavidir.print"));
    EXPECT_EQ(dialog.shown, 1);
    // Nothing signals that printing did not happen, so queued work gets a moment to run before the
    // folder is checked.
    QTest::qWait(50);
    EXPECT_FALSE(w.window->errorMessage());
    EXPECT_EQ(apptest::filesIn(w.dir.path()), std::vector<std::string>{"Dokument.pdf"});
  }
}

TEST(Printing, CtrlPShowsThePrintDialogAsASheetAndClosingItPrintsNothing) {
  PagesWindow w(apptest::pagesPdf(2));
  ASSERT_NE(w.window, nullptr);
  QTRY_VERIFY(w.window->hostWindow());
  QTest::keySequence(w.window, QKeySequence("Ctrl+P"));
  QPrintDialog* dialog = nullptr;
  // The search sits inside the polled condition, so it is repeated until the dialog exists and is
  // visible, and the pointer found last is kept for the checks below.
  QTRY_VERIFY((dialog = w.window->findChild<QPrintDialog*>()) && dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
  EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintCollateCopies));
  EXPECT_EQ(dialog->maxPage(), 2);
  dialog->reject();
  QTest::qWait(50);
  EXPECT_FALSE(w.window->errorMessage());
  EXPECT_EQ(apptest::filesIn(w.dir.path()), std::vector<std::string>{"Dokument.pdf"});
}

// Only an empty title and exactly "Untitled PDF" give way to the application's name; "Untitled PDF
// 2" stays as it is.
TEST(Printing, JobTitlesNameTheDocument) {
  const std::pair<QString, QString> cases[] = {
      {"", "RAV Avidir"}, {"Untitled PDF", "RAV Avidir"}, {"Umowa najmu.pdf", "Umowa najmu.pdf"}, {"Untitled PDF 2", "Untitled PDF 2"}};
  for (const auto& [title, job] : cases) EXPECT_EQ(app::printJobTitle(title), job) << title.toStdString();

  apptest::Application application;
  ASSERT_TRUE(application.context.start({}));
  ScriptedDialog dialog;
  // The title is recorded before the answer is given, so refusing is enough to read it without
  // printing.
  dialog.accept = false;
  application.context.printService().setDialogStep(dialog.step());
  application.context.windows().front()->postCommand(QStringLiteral("ravavidir.print"));
  EXPECT_EQ(dialog.docName, "RAV Avidir");
}

// Options for paper and orientation appear only where the printer differs from the layout it was
// offered with, while copies, collate and sides are present in each case.
TEST(Printing, TheUsersChoicesBecomeCupsOptions) {
  using Options = PrintService::Options;
  const QPageLayout letterPortrait(QPageSize(QPageSize::Letter), QPageLayout::Portrait, {});
  struct Case {
    const char* what;
    std::function<void(QPrinter&)> choose;
    Options expected;
  };
  const Case cases[] = {
      {"as offered", [](QPrinter&) {}, {{"copies", "1"}, {"collate", "true"}, {"sides", "one-sided"}}},
      {"two uncollated copies of pages 2, 3 and 5",
       [](QPrinter& printer) {
         printer.setCopyCount(2);
         printer.setCollateCopies(false);
         printer.setPrintRange(QPrinter::PageRange);
         // Page numbers count from 1. The range 2 to 3 and the single page 5 stay separate entries
         // and come out as "2-3,5".
         QPageRanges ranges;
         ranges.addRange(2, 3);
         ranges.addPage(5);
         printer.setPageRanges(ranges);
       },
       {{"copies", "2"}, {"collate", "false"}, {"sides", "one-sided"}, {"page-ranges", "2-3,5"}}},
      {"a paper of the user's: every page fitted onto it",
       [](QPrinter& printer) { printer.setPageSize(QPageSize(QPageSize::A4)); },
       {{"copies", "1"}, {"collate", "true"}, {"sides", "one-sided"}, {"media", "A4"}, {"fit-to-page", "true"}}},
      {"turned to landscape",
       [](QPrinter& printer) { printer.setPageOrientation(QPageLayout::Landscape); },
       {{"copies", "1"}, {"collate", "true"}, {"sides", "one-sided"}, {"orientation-requested", "4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPrinter printer;
    // These three settings fix the starting point, so the expected options do not depend on what a
    // new QPrinter brings along. The case's choices must come after them, or they would be
    // overwritten.
    printer.setPageLayout(letterPortrait);
    printer.setCollateCopies(true);
    printer.setDuplex(QPrinter::DuplexNone);
    c.choose(printer);
    // The document has 5 pages, and the same layout the printer began with is passed as the one
    // offered.
    EXPECT_EQ(PrintService::cupsOptions(printer, 5, letterPortrait), c.expected);
  }
}

}  // namespace
