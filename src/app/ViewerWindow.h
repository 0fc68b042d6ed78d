#pragma once
// The application's window until the document window is built: a document shown in the editor view, one
// page at a time, fitted to the window; or a message saying why it cannot be shown.

#include <QMainWindow>
#include <QString>

#include <memory>

class QLabel;
class QStackedWidget;

namespace document {
class PDFFileDocument;
}

namespace editor {
class EditorPDFView;
}

namespace app {

class ViewerWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit ViewerWindow(QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Opens the PDF at `path`; on failure the window shows the reason instead of pages.
  void openFile(const QString& path);
  // The message shown instead of pages, empty while pages show.
  QString message() const;
  editor::EditorPDFView* pageView() const { return view_; }
  document::PDFFileDocument* fileDocument() const { return document_.get(); }

 private:
  void showMessage(const QString& text);

  void showDocument(std::unique_ptr<document::PDFFileDocument> document);

  QStackedWidget* stack_;
  editor::EditorPDFView* view_;
  std::unique_ptr<document::PDFFileDocument> document_;  // after the view: the view lets go of it first
  QLabel* message_;
};

}  // namespace app
