/*
 * Fills the menu of the window's pages button and carries out its entries, along with the window's
 * own print, extract and export requests. Turning and deleting pages run at once on the window's
 * document. Inserting and merging go through the file picker first and finish in its callback. The
 * export sheet is driven by the window's showExport flag: a view state change opens it, and
 * closing it puts the flag back.
 */
#include "app/PagesMenu.h"

#include <QImageReader>
#include <QMenu>
#include <QToolButton>

#include <exception>

#include "app/ControlBar.h"
#include "app/CopyExport.h"
#include "app/DocumentPrinting.h"
#include "app/DocumentWindow.h"
#include "app/ExportSheet.h"
#include "app/PageCommands.h"
#include "app/ThemeIcon.h"
#include "document/PDFFileDocument.h"
#include "document/RAVAvidirError.h"
#include "platform/ui/FilePicker.h"

namespace app {

// The control bar's pages button must already have its menu, because the constructor fills it
// straight away.
PagesMenu::PagesMenu(DocumentWindow& window, document::DocumentController& controller, ui::FilePicker& picker,
                     ui::PrintService& printService)
    : QObject(&window), window_(window), controller_(controller), picker_(picker), printService_(printService) {
  fillMenu();
  connect(&window_, &DocumentWindow::printRequested, this, [this] { printDocument(window_, printService_); });
  connect(&window_, &DocumentWindow::extractPagesRequested, this,
          [this] { extractSelectedPages(window_, controller_); });
  connect(&window_, &DocumentWindow::viewStateChanged, this, &PagesMenu::showExportSheetIfAsked);
}

QMenu* PagesMenu::menu() const { return window_.controlBar()->pagesButton()->menu(); }

void PagesMenu::fillMenu() {
  QMenu* pages = menu();
  const auto add = [this, pages](const QString& title, auto step) {
    QAction* action = pages->addAction(title);
    connect(action, &QAction::triggered, this, step);
    return action;
  };
  add(tr("Rotate Left"), [this] { PageCommands::rotateSelectedPages(*window_.document(), -90); });
  add(tr("Rotate Right"), [this] { PageCommands::rotateSelectedPages(*window_.document(), 90); });
  add(tr("Delete Selected Pages"), [this] { PageCommands::deleteSelectedPages(*window_.document()); })
      ->setIcon(themeIcon(QStringLiteral("edit-delete")));
  pages->addSeparator();
  add(QStringLiteral("Insert Image Page…"), [this] { insertImage(); });
  add(QStringLiteral("Merge PDF…"), [this] { merge(); });
  add(QStringLiteral("Extract Selected Pages…"), [this] { extractSelectedPages(window_, controller_); });
}

void PagesMenu::insertImage() {
  QStringList types;
  // Offers the formats Qt's readers report here, so the list follows the installed image plugins.
  for (const QByteArray& type : QImageReader::supportedMimeTypes()) types << QString::fromLatin1(type);
  picker_.pickFilesToOpen(
      &window_, types,
      [window = QPointer(&window_)](const QStringList& paths) {
        // The window may be gone when the picker answers, hence the QPointer. Its document is
        // looked up now, not when the picker opened.
        if (window && !paths.isEmpty()) PageCommands::insertImagePage(*window->document(), paths.front());
      },
      tr("Images"));
}

void PagesMenu::merge() {
  picker_.pickFilesToOpen(&window_, {QStringLiteral("application/pdf")},
                          [window = QPointer(&window_)](const QStringList& paths) {
                            if (!window || paths.isEmpty()) return;
                            // mergePDF reports a file it cannot open, or a locked one, by
                            // throwing. Caught here, the error is shown in the window and does not
                            // escape into the picker's callback.
                            try {
                              PageCommands::mergePDF(*window->document(), paths.front());
                            } catch (const document::UserError& error) {
                              window->showError(errorDescription(error.error()));
                            }
                          });
}

void PagesMenu::showExportSheetIfAsked() {
  // View state changes come for other reasons too; the sheet pointer keeps a second sheet from
  // opening while one exists.
  if (!window_.showExport() || exportSheet_) return;
  auto* sheet = new ExportSheet(
      [this](const document::PDFWriting::Options& options) { exportDocument(window_, controller_, options); },
      &window_);
  // The sheet deletes itself on closing, which also nulls exportSheet_ and so lets a later request
  // open a new one.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  exportSheet_ = sheet;
  // Without this the flag would stay set, and the next view state change would open the sheet
  // again.
  connect(sheet, &QDialog::finished, this, [this] { window_.setShowExport(false); });
  sheet->open();
}

}  // namespace app
