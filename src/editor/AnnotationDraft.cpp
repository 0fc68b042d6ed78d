/*
 * Builds an annotation from its subtype and bounds, then calls a setter only for what the draft
 * holds, so anything left out stays as pdf::Annotation::create made it.
 */
#include "editor/AnnotationDraft.h"

#include "platform/pdf/Annotation.h"

namespace editor {

std::shared_ptr<pdf::Annotation> makeAnnotation(const AnnotationDraft& draft) {
  auto annotation = pdf::Annotation::create(draft.subtype, draft.bounds);
  if (draft.color) annotation->setColor(draft.color);
  if (!draft.quads.empty()) annotation->setQuadPoints(draft.quads);
  if (!draft.inkPaths.empty()) annotation->setInkPaths(draft.inkPaths);
  // Tests whether a width is present, not its value, so a border of 0 is still set.
  if (draft.borderWidth) annotation->setBorderWidth(*draft.borderWidth);
  // The font before its colour: the colour keeps the font the /DA names.
  if (draft.font) annotation->setFont(*draft.font);
  if (draft.fontColor) annotation->setFontColor(*draft.fontColor);
  if (draft.alignment) annotation->setAlignment(*draft.alignment);
  if (draft.contents) annotation->setContents(*draft.contents);
  if (draft.iconName) annotation->setIconName(*draft.iconName);
  return annotation;
}

}  // namespace editor
