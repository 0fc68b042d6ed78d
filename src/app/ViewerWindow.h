#pragma once
// The application's window until the document window is built: a document shown in a page view, one page
// at a time, fitted to the window; or a message saying why it cannot be shown.

#include <QMainWindow>
#include <QString>

#include <memory>

class QLabel;
class QStackedWidget;

namespace pdf {
class Document;
}

namespace ui {
class PageView;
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
  ui::PageView* pageView() const { return view_; }

 private:
  void showMessage(const QString& text);

  std::shared_ptr<pdf::Document> document_;
  QStackedWidget* stack_;
  ui::PageView* view_;
  QLabel* message_;
};

}  // namespace app
