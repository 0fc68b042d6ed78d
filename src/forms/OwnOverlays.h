#pragma once
// The names that mark the overlay annotations this program places over filled widgets. Only the first prefix
// is written; the other two are still recognised in files made by earlier versions.

#include <array>
#include <optional>
#include <string_view>

#include <QString>

namespace pdf {
class Annotation;
}

namespace forms {

inline constexpr std::string_view kVisibleOverlayPrefix = "ravavidir.visible.";
inline constexpr std::array<std::string_view, 3> kOwnOverlayPrefixes = {kVisibleOverlayPrefix, "zembo.visible.",
                                                                        "fendry.visible."};

// Takes the annotation's name (/NM), nothing when it has none or it is not text. Case-sensitive.
bool isOwnOverlay(const std::optional<QString>& annotationName);
bool isOwnOverlay(const pdf::Annotation& annotation);

}  // namespace forms
