#pragma once
// Plain values that annotations are read and written with.

#include <string>
#include <vector>

#include "platform/gfx/Rect.h"

namespace pdf {

// Quadding (/Q) of text boxes and fields.
enum class TextAlignment { left = 0, center = 1, right = 2 };

// The font a /DA names, as a PostScript name, and its size (0: automatic).
struct AnnotationFont {
  std::string postScriptName;
  float size = 0;
  friend bool operator==(const AnnotationFont&, const AnnotationFont&) = default;
};

// One stroke of an ink annotation: a polyline.
using InkPath = std::vector<gfx::Point>;

}  // namespace pdf
