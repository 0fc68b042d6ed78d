/*
 * Edits the default text style of a document's form fields. Each control's handler takes a copy of
 * the document's style, changes its own part and stores the whole again, so the document stays the
 * one place where the style lives. refresh() goes the other way and sets the controls from the
 * stored style, without letting them write back. The document is held by a weak pointer, and the
 * handlers do nothing once it is gone.
 */
#include "app/FormTextSection.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/FormTextChoices.h"
#include "app/InspectorStyle.h"
#include "app/InspectorWheel.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"

namespace app {
namespace {

// Components outside 0 to 1 are cut to the nearer end for display, so 1.4 shows as 1.0; the stored
// style is not touched.
QColor styleColor(const forms::FormTextStyle& style) {
  return QColor::fromRgbF(float(std::clamp(style.red, 0.0, 1.0)), float(std::clamp(style.green, 0.0, 1.0)),
                          float(std::clamp(style.blue, 0.0, 1.0)));
}

QHBoxLayout* rowLayout(QVBoxLayout* section) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  section->addLayout(row);
  return row;
}

}  // namespace

FormTextSection::FormTextSection(document::PDFFileDocument* document, QWidget* parent)
    : QWidget(parent), document_(document) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(inspector::headingLabel(QStringLiteral("Form text"), this));

  usesDocumentFonts_ = new QCheckBox(QStringLiteral("Use PDF fonts"), this);
  layout->addWidget(usesDocumentFonts_, 0, Qt::AlignLeft);
  layout->addWidget(inspector::captionLabel(
      QStringLiteral("On matches Acrobat (embedded field fonts). Off uses the font below for every name."), this));

  QHBoxLayout* fontRow = rowLayout(layout);
  auto* fontLabel = new QLabel(QStringLiteral("Font"), this);
  font_ = new QComboBox(this);
  inspector::scrollPastUnlessFocused(font_);
  // The name is kept as item data too, which is what refresh() searches and selectFont() stores.
  for (const QString& name : offeredFontNames()) font_->addItem(name, name);
  fontLabel->setBuddy(font_);
  fontRow->addWidget(fontLabel);
  fontRow->addWidget(font_, 1);

  QHBoxLayout* sizeRow = rowLayout(layout);
  size_ = new QSlider(Qt::Horizontal, this);
  inspector::scrollPastUnlessFocused(size_);
  // Runs from 0 to 4800 in hundredths; a single step is 100 (1 point) and a page step 600 (6
  // points).
  size_->setRange(0, int(kMaximumFormTextSize) * kSliderStepsPerPoint);
  size_->setSingleStep(kSliderStepsPerPoint);
  size_->setPageStep(6 * kSliderStepsPerPoint);
  size_->setAccessibleName(QStringLiteral("Size"));
  sizeLabel_ = new QLabel(this);
  // A fixed width keeps the slider from changing length as the label goes between "Auto" and "12
  // pt".
  sizeLabel_->setFixedWidth(52);
  sizeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  inspector::makeSecondary(sizeLabel_);
  sizeRow->addWidget(new QLabel(QStringLiteral("Size"), this));
  sizeRow->addWidget(size_, 1);
  sizeRow->addWidget(sizeLabel_);

  QHBoxLayout* colorRow = rowLayout(layout);
  color_ = new QToolButton(this);
  color_->setAccessibleName(QStringLiteral("Color"));
  colorRow->addWidget(new QLabel(QStringLiteral("Color"), this));
  colorRow->addStretch(1);
  colorRow->addWidget(color_);

  apply_ = new QPushButton(QStringLiteral("Apply font to filled names"), this);
  layout->addWidget(apply_, 0, Qt::AlignLeft);

  // clicked and activated fire for the user's actions only, so setting these two controls from
  // code stores nothing. The slider's valueChanged fires for both, which is why refresh() has to
  // block it.
  connect(usesDocumentFonts_, &QCheckBox::clicked, this, &FormTextSection::setUsesDocumentFonts);
  connect(font_, &QComboBox::activated, this, &FormTextSection::selectFont);
  connect(size_, &QSlider::valueChanged, this, &FormTextSection::setSliderSize);
  connect(color_, &QToolButton::clicked, this, &FormTextSection::chooseColor);
  connect(apply_, &QPushButton::clicked, this, &FormTextSection::applyFontToFilledNames);
  refresh();
}

void FormTextSection::refresh() {
  if (!document_) return;
  const forms::FormTextStyle& style = document_->formStyle();
  usesDocumentFonts_->setChecked(style.usesDocumentFonts);
  {
    // A font the list does not offer shows no selection; the style keeps it.
    const QSignalBlocker blocker(font_);
    font_->setCurrentIndex(font_->findData(QString::fromStdString(style.fontName)));
  }
  {
    // Without the blocker, showing a size would change it: 60 points would be stored as the
    // slider's limit of 48, and 5 points as 0.
    const QSignalBlocker blocker(size_);
    // A size that is not finite is placed at 0, and the clamp comes before the conversion to int,
    // so huge values cannot overflow it. 12.6 points give position 1260.
    const double position = std::isfinite(style.fontSize) ? style.fontSize * kSliderStepsPerPoint : 0;
    size_->setValue(int(std::lround(std::clamp(position, 0.0, double(size_->maximum())))));
  }
  // Taken from the style and not from the slider, so a size of 60 reads "60 pt" while the slider
  // stands at its end.
  sizeLabel_->setText(fontSizeLabel(style.fontSize));
  showColorSwatch();
  apply_->setEnabled(document::permissionSnapshot(*document_->pdf()).allowsFormFieldEntry);
}

// Expects a live document; refresh() has checked that before calling.
void FormTextSection::showColorSwatch() {
  const QColor color = styleColor(document_->formStyle());
  const int side = QFontMetrics(font()).height();
  QPixmap swatch(side * 2, side);
  swatch.fill(color);
  QPainter painter(&swatch);
  painter.setPen(palette().color(QPalette::Mid));
  // The outline of drawRect reaches one pixel past the rectangle's width and height, so without
  // the adjustment its right and bottom edges would fall outside the swatch.
  painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  // Painting must be finished before the pixmap is handed to the icon.
  painter.end();
  color_->setIcon(swatch);
  color_->setIconSize(swatch.size());
}

void FormTextSection::setUsesDocumentFonts(bool on) {
  if (!document_) return;
  forms::FormTextStyle style = document_->formStyle();
  style.usesDocumentFonts = on;
  document_->setFormStyle(style);
  // Comes after storing the style, so that the names are redrawn with the new setting.
  document_->reapplyFieldValues();
}

void FormTextSection::selectFont(int index) {
  // An index below 0 means no item and has no font name to store.
  if (!document_ || index < 0) return;
  forms::FormTextStyle style = document_->formStyle();
  style.fontName = font_->itemData(index).toString().toStdString();
  document_->setFormStyle(style);
}

void FormTextSection::setSliderSize(int position) {
  if (!document_) return;
  forms::FormTextStyle style = document_->formStyle();
  // Position 1260 is stored as 12.6; position 650 is 6.5 points, below the limit of 7, and is
  // stored as 0.
  style.fontSize = storedFontSize(double(position) / kSliderStepsPerPoint);
  document_->setFormStyle(style);
}

void FormTextSection::chooseColor() {
  if (!document_) return;
  // The dialog is made on first use and then kept as a child of the section, so the signal is
  // connected once.
  if (!colorDialog_) {
    colorDialog_ = new QColorDialog(this);
    colorDialog_->setOption(QColorDialog::DontUseNativeDialog);
    colorDialog_->setOption(QColorDialog::ShowAlphaChannel, false);
    colorDialog_->setWindowTitle(QStringLiteral("Color"));
    connect(colorDialog_, &QColorDialog::colorSelected, this, &FormTextSection::setColor);
  }
  // Set at each opening, as the style may have changed since the last one.
  colorDialog_->setCurrentColor(styleColor(document_->formStyle()));
  // Returns at once; the chosen colour arrives later through setColor(), and cancelling stores
  // nothing.
  colorDialog_->open();
}

void FormTextSection::setColor(const QColor& color) {
  if (!document_) return;
  // Stored as sRGB components; a colour given in another model is converted first.
  const QColor rgb = color.toRgb();
  forms::FormTextStyle style = document_->formStyle();
  style.red = rgb.redF();
  style.green = rgb.greenF();
  style.blue = rgb.blueF();
  document_->setFormStyle(style);
}

void FormTextSection::applyFontToFilledNames() {
  if (!document_) return;
  forms::FormTextStyle style = document_->formStyle();
  // Switched off first, since with the document's own fonts in use the chosen font would not show
  // in the redrawn names.
  style.usesDocumentFonts = false;
  document_->setFormStyle(style);
  document_->reapplyFieldValues();
  emit filledNamesRestyled();
}

}  // namespace app
