/*
 * Prints a PDF through a chain of callbacks. printPDF opens the bytes, prepares a printer and
 * hands both to a dialog step, whose answer then takes one of three ways: declined, to a file the
 * caller writes, or to a CUPS queue. Only the last uses the sender's worker, where sendToQueue may
 * block without holding up the window. Every outcome after the dialog returns through postToMain,
 * so the completion does not run inside the answer itself.
 */
#include "platform/ui/PrintService.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/MainThread.h"
#include "platform/core/SerialQueue.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace ui {

namespace {

// What CUPS takes in one write; the PDF goes in pieces so that a large one is not copied again.
constexpr std::size_t kWriteChunk = 64 * 1024;

// The layout of the document's first page as it shows (turned by its /Rotate), no margins: the dialog's
// starting paper and orientation. Letter when the page has no usable box.
QPageLayout firstPageLayout(pdf::Document& document) {
  double width = 612, height = 792;
  if (const auto page = document.page(0)) {
    const gfx::Rect box = page->bounds(pdf::Box::media).standardized();
    if (box.width > 0 && box.height > 0) {
      // The box is unturned, so a quarter turn swaps its sides: 612 by 792 with a rotation of 90
      // shows as 792 by 612.
      const bool sideways = page->rotation() == 90 || page->rotation() == 270;
      width = sideways ? box.height : box.width;
      height = sideways ? box.width : box.height;
    }
  }
  const bool landscape = width > height;
  // The paper is given upright and the turn goes into the orientation: 792 by 612 becomes a 612 by
  // 792 paper in landscape. Fuzzy matching lets a box slightly off a standard size still count as
  // that paper.
  const QPageSize size(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Point, {},
                       QPageSize::FuzzyMatch);
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// "1-3,5" from zero-based pages.
std::string rangeText(const std::vector<int>& pages) {
  std::string text;
  // Each round takes one run of consecutive pages. For 0, 1, 2, 4 the first run ends at index 2
  // and gives "1-3", then 4 gives ",5". Pages out of order simply start a new run.
  for (std::size_t i = 0; i < pages.size();) {
    std::size_t end = i;
    while (end + 1 < pages.size() && pages[end + 1] == pages[end] + 1) ++end;
    if (!text.empty()) text += ',';
    text += std::to_string(pages[i] + 1);
    if (end > i) text += '-' + std::to_string(pages[end] + 1);
    i = end + 1;
  }
  return text;
}

// CUPS's name of a paper: the standard ones by name, others by their size in points.
std::string mediaName(const QPageSize& size) {
  // A custom paper of 300.4 by 500.6 points becomes "Custom.300x501", since CUPS reads a custom
  // size without a unit as points.
  if (size.id() != QPageSize::Custom) return size.key().toStdString();
  const QSizeF points = size.size(QPageSize::Point);
  return "Custom." + std::to_string(std::lround(points.width())) + "x" + std::to_string(std::lround(points.height()));
}

// Automatic duplex is settled here by the orientation: landscape turns over the short edge,
// portrait over the long one.
std::string sides(QPrinter::DuplexMode duplex, QPageLayout::Orientation orientation) {
  switch (duplex) {
    case QPrinter::DuplexNone: return "one-sided";
    case QPrinter::DuplexLongSide: return "two-sided-long-edge";
    case QPrinter::DuplexShortSide: return "two-sided-short-edge";
    case QPrinter::DuplexAuto:
      return orientation == QPageLayout::Landscape ? "two-sided-short-edge" : "two-sided-long-edge";
  }
  return "one-sided";
}

}  // namespace

PrintService::PrintService(QObject* parent)
    : QObject(parent), sender_(std::make_unique<core::SerialQueue>("PrintSender")) {}

// The sender goes first: a job being sent is finished before the rest goes.
PrintService::~PrintService() { sender_.reset(); }

void PrintService::setDialogStep(DialogStep step) { dialogStep_ = std::move(step); }

// Works with or without a window: with one, the dialog is still open when this returns true, so
// all that the answer needs is shared or copied into it.
bool PrintService::printPDF(core::ByteView bytes, const QString& jobTitle, QWidget* window, Completion done) {
  std::shared_ptr<pdf::Document> document;
  try {
    document = pdf::Document::open(bytes);
  } catch (const std::exception&) {
    return false;
  }
  if (document->isLocked() && !document->unlock("")) return false;
  const int pageCount = document->pageCount();
  if (pageCount < 1) return false;

  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  const QPageLayout offered = firstPageLayout(*document);
  printer->setDocName(jobTitle);
  printer->setCreator(QStringLiteral("RAV Avidir"));
  printer->setFullPage(true);
  printer->setPageLayout(offered);
  printer->setPrintRange(QPrinter::AllPages);
  printer->setFromTo(1, pageCount);

  // `bytes` is only a view and the caller may free what it points to after the return, while the
  // answer and the sender still need the data.
  auto copy = std::make_shared<const core::Bytes>(bytes.begin(), bytes.end());
  // Holds the printer and the document alive until the dialog has answered; the dialog itself
  // keeps only a reference to the printer.
  auto answer = [this, printer, document, copy, offered, pageCount, jobTitle, done = std::move(done)](bool accepted) {
    Result result;
    if (!accepted) {
      core::postToMain(this, [done, result] { done(result); });
      return;
    }
    // Nothing is written here. The caller gets the file name and the chosen pages and does the
    // writing.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
      result.outcome = Outcome::toFile;
      result.outputFile = printer->outputFileName();
      result.pages = chosenPages(*printer, pageCount);
      core::postToMain(this, [done, result] { done(result); });
      return;
    }
    // CUPS's filters need not know the empty password: an encrypted copy goes decrypted.
    std::shared_ptr<const core::Bytes> sent = copy;
    try {
      // Done before queueing, so the document is not used on the sender's thread. A failure here
      // ends the job as failed, with nothing sent.
      if (document->isEncrypted()) sent = std::make_shared<const core::Bytes>(document->writeDecrypted());
    } catch (const std::exception& error) {
      result.outcome = Outcome::failed;
      result.failure = QString::fromUtf8(error.what());
      core::postToMain(this, [done, result] { done(result); });
      return;
    }
    // The options and queue name are read from the printer now, so the job carries plain values
    // and never touches the QPrinter.
    const Options options = cupsOptions(*printer, pageCount, offered);
    const std::string queue = printer->printerName().toStdString();
    sender_->enqueue([this, queue, title = jobTitle.toStdString(), options, sent, done] {
      Result sentResult;
      try {
        sentResult.jobId = sendToQueue(queue, title, options, *sent);
        sentResult.outcome = Outcome::sent;
      } catch (const std::exception& error) {
        sentResult.outcome = Outcome::failed;
        sentResult.failure = QString::fromUtf8(error.what());
      }
      // The completion goes back to the main thread whether the sending worked or threw.
      core::postToMain(this, [done, sentResult] { done(sentResult); });
    });
  };
  if (dialogStep_)
    dialogStep_(*printer, pageCount, window, std::move(answer));
  else
    showDialog(*printer, pageCount, window, std::move(answer));
  return true;
}

void PrintService::showDialog(QPrinter& printer, int pageCount, QWidget* window, std::function<void(bool)> answer) {
  auto* dialog = new QPrintDialog(&printer, window);
  dialog->setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies |
                     QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  dialog->setMinMax(1, pageCount);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (!window) {
    // Without a window exec() blocks, so the answer is given before this function returns.
    answer(dialog->exec() == QDialog::Accepted);
    return;
  }
  dialog->setWindowModality(Qt::WindowModal);
  // The dialog is also the context of the connection, so the stored answer, and the printer it
  // holds, go when the dialog is deleted.
  QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) { answer(result == QDialog::Accepted); });
  dialog->open();
}

std::vector<int> PrintService::chosenPages(const QPrinter& printer, int pageCount) {
  std::vector<int> pages;
  // Every setting other than an explicit page range means the whole document.
  if (printer.printRange() != QPrinter::PageRange) {
    for (int index = 0; index < pageCount; ++index) pages.push_back(index);
    return pages;
  }
  QList<QPageRanges::Range> ranges = printer.pageRanges().toRangeList();
  // A range may be held only as from and to numbers; a from of 0 means that none is set.
  if (ranges.isEmpty() && printer.fromPage() > 0) ranges.push_back({printer.fromPage(), printer.toPage()});
  for (const QPageRanges::Range& range : ranges) {
    // Clamped to the document: with 5 pages, 4-9 gives the indices 3 and 4.
    for (int number = std::max(1, range.from); number <= std::min(pageCount, range.to); ++number) {
      // A page named twice is taken once, at its first place: 1-3 and 2-4 give 0, 1, 2, 3.
      if (std::find(pages.begin(), pages.end(), number - 1) == pages.end()) pages.push_back(number - 1);
    }
  }
  return pages;
}

PrintService::Options PrintService::cupsOptions(const QPrinter& printer, int pageCount, const QPageLayout& offered) {
  Options options;
  options.emplace_back("copies", std::to_string(std::max(1, printer.copyCount())));
  options.emplace_back("collate", printer.collateCopies() ? "true" : "false");
  const QPageLayout layout = printer.pageLayout();
  options.emplace_back("sides", sides(printer.duplex(), layout.orientation()));
  if (printer.printRange() == QPrinter::PageRange) {
    const std::string ranges = rangeText(chosenPages(printer, pageCount));
    if (!ranges.empty()) options.emplace_back("page-ranges", ranges);
  }
  // Every page keeps its own size unless the user picked a paper: then all are fitted onto it, centred.
  if (!layout.pageSize().isEquivalentTo(offered.pageSize())) {
    options.emplace_back("media", mediaName(layout.pageSize()));
    options.emplace_back("fit-to-page", "true");
  }
  if (layout.orientation() != offered.orientation())
    options.emplace_back("orientation-requested", layout.orientation() == QPageLayout::Landscape ? "4" : "3");
  return options;
}

// The calls depend on their order: create the job, start its one document, write the data, then
// finish. The job number from the first call ties the document to the job.
int PrintService::sendToQueue(const std::string& queue, const std::string& title, const Options& options,
                              core::ByteView pdf) {
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  // cupsAddOption may move the array and returns the new count, so both are carried from one call
  // to the next.
  for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &cupsOptions);
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  const auto failure = [] { return std::runtime_error(cupsLastErrorString() ? cupsLastErrorString() : "CUPS failed"); };
  if (job <= 0) throw failure();
  bool written = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) ==
                 HTTP_STATUS_CONTINUE;
  // Stops at the first refused write. A PDF of 150,000 bytes goes as 65,536, 65,536 and 18,928.
  for (std::size_t offset = 0; written && offset < pdf.size(); offset += kWriteChunk) {
    const std::size_t length = std::min(kWriteChunk, pdf.size() - offset);
    written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(pdf.data() + offset), length) ==
              HTTP_STATUS_CONTINUE;
  }
  if (!written) {
    // The reason is taken before cancelling, because the cancel request replaces CUPS's last
    // error.
    const std::runtime_error error = failure();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    throw error;
  }
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) != IPP_STATUS_OK) throw failure();
  return job;
}

}  // namespace ui
