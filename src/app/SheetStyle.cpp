/*
 * Derives both types from the widget's own font; pointSizeF is -1 for fonts sized in pixels, so
 * they need a point size.
 */
#include "app/SheetStyle.h"

#include <QLabel>

namespace app {

QLabel* sheetTitle(const QString& text) {
  auto* title = new QLabel(text);
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * 1.3);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  return title;
}

void useCaptionFont(QWidget* widget) {
  QFont font = widget->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  widget->setFont(font);
}

}  // namespace app
