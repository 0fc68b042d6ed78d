#include "editor/FreeTextBaselineStyle.h"

#include <algorithm>

#include "forms/DrawingFonts.h"
#include "platform/text/Font.h"
#include "platform/text/FontService.h"

namespace editor {

FreeTextEditorMetrics::BaselineStyle freeTextBaselineStyle(const FreeTextEditStyle& style) {
  const double size = std::max(0.5, style.pointSize);
  const std::vector<text::Font> fonts = forms::DocumentFont::candidateFonts(style.faceName.toStdString(), size);
  const text::Font font = fonts.empty() ? text::FontService::systemFont(size) : fonts.front();
  return {style.baselineFraction, font.ascender(), font.descender()};
}

}  // namespace editor
