#pragma once
// The type of the window's sheets and bars: a sheet's title, and the small caption type of hints and counters.

#include <QString>

class QLabel;
class QWidget;

namespace app {

// A label in the larger, semibold title type.
QLabel* sheetTitle(const QString& text);
// Sets `widget` in the caption type, smaller than the body.
void useCaptionFont(QWidget* widget);

}  // namespace app
