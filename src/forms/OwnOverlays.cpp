#include "forms/OwnOverlays.h"

#include <algorithm>

#include "platform/pdf/Annotation.h"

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

}  // namespace forms
