#pragma once
// What a document window does with its pages and copies: the "Pages" menu of its control bar (turn, delete,
// insert an image, merge a PDF, extract), the export sheet, extraction asked for by its thumbnails, and
// printing. Made with the window, as its child; acts on the document the window shows at the time.

#include <QObject>
#include <QPointer>

#include "app/ExportSheet.h"

namespace document {
class DocumentController;
}

namespace ui {
class FilePicker;
class PrintService;
}  // namespace ui

class QMenu;

namespace app {

class DocumentWindow;

class PagesMenu : public QObject {
  Q_OBJECT
 public:
  PagesMenu(DocumentWindow& window, document::DocumentController& controller, ui::FilePicker& picker,
            ui::PrintService& printService);

  QMenu* menu() const;
  // The export sheet while it shows.
  ExportSheet* exportSheet() const { return exportSheet_; }

 private:
  void fillMenu();
  void insertImage();
  void merge();
  void showExportSheetIfAsked();

  DocumentWindow& window_;
  document::DocumentController& controller_;
  ui::FilePicker& picker_;
  ui::PrintService& printService_;
  QPointer<ExportSheet> exportSheet_;
};

}  // namespace app
