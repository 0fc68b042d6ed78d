#pragma once
// An annotation as plain values, before it exists in any document: what the builders return and tests read.
// makeAnnotation is the one place where drafts become pdf::Annotation objects.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Quad.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/pdf/AnnotationTypes.h"

namespace pdf {
class Annotation;
}

namespace editor {

struct AnnotationDraft {
  std::string subtype;  // "Highlight", "Ink", "FreeText", "Text"...
  gfx::Rect bounds;     // page space (PDF user space)
  // /C with /CA as alpha; none for a clear colour (a text box without fill).
  std::optional<gfx::Rgba> color;
  // Relative to the origin of `bounds`, as pdf::Annotation takes them.
  std::vector<gfx::Quad> quads;
  std::vector<pdf::InkPath> inkPaths;
  std::optional<float> borderWidth;
  std::optional<pdf::AnnotationFont> font;
  std::optional<gfx::Rgba> fontColor;
  std::optional<pdf::TextAlignment> alignment;
  std::optional<std::string> contents;
  std::optional<std::string> iconName;

  friend bool operator==(const AnnotationDraft&, const AnnotationDraft&) = default;
};

// A new annotation on no page, carrying everything the draft says.
std::shared_ptr<pdf::Annotation> makeAnnotation(const AnnotationDraft& draft);

}  // namespace editor
