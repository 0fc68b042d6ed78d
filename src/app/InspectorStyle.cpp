/*
 * Derives the inspector's fonts from the application font and recolours widgets through their own
 * palettes. Sizes are factors rather than fixed numbers, so the texts keep their proportions
 * whatever font the application uses. Fonts and colours are read at the moment of the call.
 */
#include "app/InspectorStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace app::inspector {
namespace {

QFont scaled(double factor, QFont::Weight weight = QFont::Normal) {
  QFont font = QApplication::font();
  // A QFont is sized in points or in pixels, and the unit not in use reads -1. A 10 point font
  // scaled by 0.85 becomes 8.5 points; a 13 pixel font becomes 11, since pixel sizes are whole and
  // must stay above zero.
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * factor);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
  }
  font.setWeight(weight);
  return font;
}

}  // namespace

QFont headlineFont() { return scaled(1.0, QFont::Bold); }
QFont subheadlineFont() { return scaled(0.92, QFont::Medium); }
QFont calloutFont() { return scaled(0.95); }
QFont captionFont() { return scaled(0.85); }

QLabel* headingLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(headlineFont());
  return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(captionFont());
  label->setWordWrap(true);
  makeSecondary(label);
  return label;
}

void makeSecondary(QWidget* widget) {
  QPalette palette = widget->palette();
  // Labels draw with WindowText, text fields with Text and buttons with ButtonText, so setting all
  // three makes this work on whichever kind of widget is passed.
  palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
  palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
  palette.setColor(QPalette::ButtonText, palette.color(QPalette::PlaceholderText));
  widget->setPalette(palette);
}

void makeLink(QPushButton* button) {
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  QFont font = button->font();
  font.setUnderline(true);
  button->setFont(font);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
  button->setPalette(palette);
}

}  // namespace app::inspector
