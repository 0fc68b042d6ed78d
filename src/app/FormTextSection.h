#pragma once
// The inspector's Form text section: the document's default look of filled names. "Use PDF fonts" and
// "Apply font to filled names" redraw the filled names; the font, size and colour are only stored, for the
// next redraw. Only "Apply font to filled names" needs the permission to fill forms.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace document {
class PDFFileDocument;
}

namespace app {

class FormTextSection : public QWidget {
  Q_OBJECT

 public:
  explicit FormTextSection(document::PDFFileDocument* document, QWidget* parent = nullptr);

  // Shows the document's style and whether it may be applied.
  void refresh();

  // The slider counts hundredths of a point.
  static constexpr int kSliderStepsPerPoint = 100;

 signals:
  // After "Apply font to filled names" redrew the names: the field list shows the stored values again.
  void filledNamesRestyled();

 private:
  void setUsesDocumentFonts(bool on);
  void selectFont(int index);
  void setSliderSize(int position);
  void chooseColor();
  void setColor(const QColor& color);
  void applyFontToFilledNames();
  void showColorSwatch();

  QPointer<document::PDFFileDocument> document_;
  QCheckBox* usesDocumentFonts_;
  QComboBox* font_;
  QSlider* size_;
  QLabel* sizeLabel_;
  QToolButton* color_;
  QPushButton* apply_;
  QPointer<QColorDialog> colorDialog_;
};

}  // namespace app
