#pragma once
// The names that mark the overlay annotations this program places over filled widgets. Only the first prefix
// is written; the other two are still recognised in files made by earlier versions.

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/gfx/Rect.h"

namespace pdf {
class Annotation;
class Widget;
}  // namespace pdf

namespace forms {

inline constexpr std::string_view kVisibleOverlayPrefix = "ravavidir.visible.";
inline constexpr std::array<std::string_view, 3> kOwnOverlayPrefixes = {kVisibleOverlayPrefix, "zembo.visible.",
                                                                        "fendry.visible."};

// Takes the annotation's name (/NM), nothing when it has none or it is not text. Case-sensitive.
bool isOwnOverlay(const std::optional<QString>& annotationName);
bool isOwnOverlay(const pdf::Annotation& annotation);

// "ravavidir.visible.<field>@<x>x<y>": the widget's origin, each coordinate truncated toward zero to whole
// points ("nan", "inf" or "-inf" when it is not finite; never converted to a machine integer).
QString overlayName(const QString& fieldName, const gfx::Rect& widgetBounds);
// The name of the overlay over one widget of a field. Widgets of the field on the same page whose origins
// truncate alike would share that name, so the second of them in list order gets "#2" appended, the
// third "#3" and so on; every other widget keeps the plain name.
QString overlayName(const QString& fieldName, const pdf::Widget& widget,
                    const std::vector<std::shared_ptr<pdf::Widget>>& fieldWidgets);

}  // namespace forms
