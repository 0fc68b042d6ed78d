/*
 * Pairs the style's baseline fraction with the ascender and descender of its font, or of a system
 * font when it has none.
 */
#include "editor/FreeTextBaselineStyle.h"

#include <algorithm>

#include "platform/text/FontService.h"

namespace editor {

FreeTextEditorMetrics::BaselineStyle freeTextBaselineStyle(const FreeTextEditStyle& style) {
  const text::Font font = style.font ? *style.font : text::FontService::systemFont(std::max(0.5, style.pointSize));
  return {style.baselineFraction, font.ascender(), font.descender()};
}

}  // namespace editor
