/*
 * Writes and recognises the names that link an overlay annotation to one widget. Recognition needs
 * nothing but the prefix, while naming also uses the field name, the origin and, for twins, a
 * position in the widget list. The same list order must therefore be supplied to arrive at the
 * same name again.
 */
#include "forms/OwnOverlays.h"

#include <algorithm>
#include <cmath>

#include "forms/PlatformAnnotations.h"
#include "platform/pdf/Widget.h"

namespace forms {

bool isOwnOverlay(const std::optional<QString>& annotationName) {
  if (!annotationName) return false;
  return std::any_of(kOwnOverlayPrefixes.begin(), kOwnOverlayPrefixes.end(), [&](std::string_view prefix) {
    return annotationName->startsWith(QLatin1StringView(prefix.data(), qsizetype(prefix.size())));
  });
}

bool isOwnOverlay(const pdf::Annotation& annotation) {
  const std::optional<std::string> name = annotation.name();
  return isOwnOverlay(name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt);
}

namespace {

QString wholePoints(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Adding 0 turns the -0 of (-1, 0) into 0. Formatting the truncated double needs no integer conversion,
  // which would be undefined for values past 64 bits.
  return QString::asprintf("%.0f", std::trunc(v) + 0.0);
}

}  // namespace

QString overlayName(const QString& fieldName, const gfx::Rect& b) {
  return QLatin1StringView(kVisibleOverlayPrefix.data(), qsizetype(kVisibleOverlayPrefix.size())) + fieldName + "@" +
         wholePoints(b.x) + "x" + wholePoints(b.y);
}

QString overlayName(const QString& fieldName, const pdf::Widget& widget,
                    const std::vector<std::shared_ptr<pdf::Widget>>& fieldWidgets) {
  const QString name = overlayName(fieldName, platform::bounds(widget));
  const auto page = widget.page();
  // Counts earlier twins by comparing finished names, so truncation is applied identically to
  // both. Origins (100.2, 50.9) and (100.7, 50.1) on one page both end in "@100x50", and the later
  // one gets "#2".
  int ordinal = 1;
  for (const auto& other : fieldWidgets) {
    // Stopping at the widget itself keeps later twins from changing its number.
    if (!other || other.get() == &widget) break;
    if (other->page() == page && overlayName(fieldName, platform::bounds(*other)) == name) ++ordinal;
  }
  return ordinal == 1 ? name : name + "#" + QString::number(ordinal);
}

}  // namespace forms
