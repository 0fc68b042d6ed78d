#pragma once
// The application's first window: shows a document's first page fitted to the window, or a message.

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <optional>

#include "platform/core/Bytes.h"
#include "platform/mupdf/Handles.h"

class QLabel;

namespace app {

class FirstPageWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit FirstPageWindow(QWidget* parent = nullptr);

  // Opens the PDF at `path`; on failure the window shows the reason instead of a page.
  void openFile(const QString& path);
  QString message() const;  // the message shown instead of a page, empty when a page shows

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showMessage(const QString& text);
  void renderFirstPage();

  mupdf::DocumentRef document_;
  QLabel* view_;
};

}  // namespace app
