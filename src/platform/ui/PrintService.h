#pragma once
// Printing a PDF: the print dialog (copies, page range, collation, paper, orientation, printer or "Print to
// File"), then the PDF itself to a CUPS queue (vector, each page at its own size; a paper the user picks
// makes CUPS fit every page onto it, centred), or, for "Print to File", the chosen pages handed back to the
// caller, who writes them as they are. The dialog is a sheet of the window when there is one, modal to the
// application without. Tests put their own dialog step in place of the dialog.
//
// Main thread; the job goes to CUPS on a worker of the service's own.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Bytes.h"

class QPageLayout;
class QPrinter;
class QWidget;

namespace core {
class SerialQueue;
}

namespace ui {

class PrintService : public QObject {
  Q_OBJECT
 public:
  enum class Outcome { cancelled, sent, toFile, failed };
  struct Result {
    Outcome outcome = Outcome::cancelled;
    QString outputFile;      // toFile: the file the user named
    std::vector<int> pages;  // toFile: the chosen pages, zero-based, in order
    int jobId = 0;           // sent: the CUPS job
    QString failure;         // failed: what CUPS said
  };
  using Completion = std::function<void(const Result&)>;
  // Shows the choices on `printer` for a document of `pageCount` pages and answers once whether the user
  // chose to print. Whatever it leaves in the printer is what is printed.
  using DialogStep =
      std::function<void(QPrinter& printer, int pageCount, QWidget* window, std::function<void(bool accepted)> answer)>;

  explicit PrintService(QObject* parent = nullptr);
  ~PrintService() override;

  // Null puts the print dialog back.
  void setDialogStep(DialogStep step);

  // False, before any dialog and with nothing printed, when the bytes do not open as a PDF with at least one
  // page, or stay locked to the empty password. Otherwise `done` is called once from the event loop.
  bool printPDF(core::ByteView bytes, const QString& jobTitle, QWidget* window, Completion done);

  // The CUPS options of what the printer holds after the dialog. `offered` is the layout the dialog was
  // given (the first page's paper and orientation): a paper or orientation other than that is the user's.
  using Options = std::vector<std::pair<std::string, std::string>>;
  static Options cupsOptions(const QPrinter& printer, int pageCount, const QPageLayout& offered);
  // The zero-based pages the printer's range chooses.
  static std::vector<int> chosenPages(const QPrinter& printer, int pageCount);

  // Sends the PDF to the queue as one job; the job's number, else throws std::runtime_error with CUPS's
  // reason. Blocks: any thread but the main one.
  static int sendToQueue(const std::string& queue, const std::string& title, const Options& options, core::ByteView pdf);

 private:
  static void showDialog(QPrinter& printer, int pageCount, QWidget* window, std::function<void(bool)> answer);

  DialogStep dialogStep_;
  std::unique_ptr<core::SerialQueue> sender_;
};

}  // namespace ui
