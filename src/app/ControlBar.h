#pragma once
// The bar above the page canvas: the thumbnails toggle, tool picker, fonts, markup colours and pen width (when
// the setting shows them), page turning, zoom, find, pages, export, print and the inspector toggle. What is
// enabled follows the document's permissions and page; refresh() brings every control up to date in one
// place. Controls never shrink below their size: those that do not fit, from the end on, leave the bar for
// the overflow menu at its end.

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QSlider;
class QSpacerItem;
class QToolButton;

namespace app {

class DocumentWindow;

class ControlBar : public QWidget {
  Q_OBJECT
 public:
  explicit ControlBar(DocumentWindow& window);

  // Reads the window's state, the document's page and permissions, and the settings.
  void refresh();

  QToolButton* thumbnailsButton() const { return thumbnails_; }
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
  // Shown while some controls do not fit; its menu holds them.
  QToolButton* overflowButton() const { return overflow_; }
  // The controls in the overflow menu, in bar order.
  std::vector<QWidget*> overflowedControls() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Control {
    QWidget* widget;
    // Whether the window's state shows it at all: the markup controls follow a setting, the zoom label the zoom.
    bool wanted = true;
    bool overflowed = false;
    // What stands for it in the overflow menu.
    std::function<void(QMenu&)> addToMenu;
  };

  QToolButton* addButton(const QString& icon, const QString& text, const QString& help);
  void addControl(QWidget* widget, std::function<void(QMenu&)> addToMenu);
  void setWanted(QWidget* widget, bool wanted);
  void pickColor(QColor current, const std::function<void(const QColor&)>& set, const QString& title);
  // Shows the controls that fit in the bar's width and moves the rest into the overflow menu.
  void fitControls();
  int widthOfShownControls(std::size_t count) const;
  void fillOverflowMenu();
  void addToolEntries(QMenu& menu);
  void addMarkupEntries(QMenu& menu);

  DocumentWindow& window_;
  std::vector<Control> controls_;
  // The controls before it lead; a gap of at least 24 pixels and the stretch come after it.
  std::size_t leadingCount_ = 0;
  QSpacerItem* gap_;
  QToolButton* thumbnails_;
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
  QToolButton* overflow_;
  QMenu* overflowMenu_;
};

}  // namespace app
