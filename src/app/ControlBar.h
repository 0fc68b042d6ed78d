#pragma once
// The bar above the page canvas: tool picker, fonts, markup colours and pen width (when the setting shows
// them), page turning, zoom, find, pages, export, print and the inspector toggle. What is enabled follows
// the document's permissions and page; refresh() brings every control up to date in one place.

#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace app {

class DocumentWindow;

class ControlBar : public QWidget {
  Q_OBJECT
 public:
  explicit ControlBar(DocumentWindow& window);

  // Reads the window's state, the document's page and permissions, and the settings.
  void refresh();

  QComboBox* toolPicker() const { return toolPicker_; }
  QToolButton* fontsButton() const { return fonts_; }
  QWidget* markupControls() const { return markupControls_; }
  QToolButton* markupColorButton() const { return markupColor_; }
  QToolButton* inkColorButton() const { return inkColor_; }
  QSlider* inkWidthSlider() const { return inkWidth_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QToolButton* fitButton() const { return fit_; }
  QToolButton* zoomOutButton() const { return zoomOut_; }
  QToolButton* zoomInButton() const { return zoomIn_; }
  QLabel* zoomLabel() const { return zoomLabel_; }
  QToolButton* findButton() const { return find_; }
  QToolButton* pagesButton() const { return pages_; }
  QToolButton* exportButton() const { return export_; }
  QToolButton* printButton() const { return print_; }
  QToolButton* inspectorButton() const { return inspector_; }

 private:
  QToolButton* addButton(const QString& icon, const QString& text, const QString& help);
  void pickColor(QColor current, void (DocumentWindow::*set)(const QColor&), const QString& title);

  DocumentWindow& window_;
  QComboBox* toolPicker_;
  QToolButton* fonts_;
  QWidget* markupControls_;
  QToolButton* markupColor_;
  QToolButton* inkColor_;
  QSlider* inkWidth_;
  QToolButton* previous_;
  QToolButton* next_;
  QLabel* pageLabel_;
  QToolButton* fit_;
  QToolButton* zoomOut_;
  QToolButton* zoomIn_;
  QLabel* zoomLabel_;
  QToolButton* find_;
  QToolButton* pages_;
  QToolButton* export_;
  QToolButton* print_;
  QToolButton* inspector_;
};

}  // namespace app
