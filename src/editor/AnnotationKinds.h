#pragma once
// Annotation subtypes the editor view tells apart; a subtype may be stored with or without its slash.

#include <string>

#include "platform/pdf/Annotation.h"

namespace editor {

inline bool isWidgetAnnotation(const pdf::Annotation& annotation) {
  const std::string type = annotation.type();
  return type == "Widget" || type == "/Widget";
}

inline bool isFreeText(const pdf::Annotation& annotation) {
  const std::string type = annotation.type();
  return type == "FreeText" || type == "/FreeText";
}

}  // namespace editor
