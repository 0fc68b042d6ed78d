/*
 * Turns PDF font names and faces into Qt fonts sized for a given editor widget. Names are resolved
 * through forms::DocumentFont, and the first candidate wins. Each QFont gets its size from one
 * shared conversion, which needs the widget for its logical DPI. The field path falls back step by
 * step to the application font, so it always has a font to return.
 */
#include "editor/EditorFonts.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "forms/DrawingFonts.h"
#include "forms/WidgetAppearance.h"
#include "platform/pdf/Annotation.h"
#include "platform/text/Font.h"

namespace editor {
namespace {

// At 96 DPI, 16 view units give 16 * 72 / 96 = 12 points. A DPI of zero or less is read as 96.
double pointSizeOf(double viewUnits, const QWidget& widget) {
  const int dpi = widget.logicalDpiY();
  return viewUnits * 72.0 / (dpi > 0 ? dpi : 96);
}

QFont sized(QFont font, double viewUnits, const QWidget& widget) {
  // Qt accepts only point sizes above zero, hence the floor.
  font.setPointSizeF(std::max(0.5, pointSizeOf(viewUnits, widget)));
  return font;
}

}  // namespace

QFont qtFontFor(const text::Font& font, double viewUnits, const QWidget& widget) {
  const text::FaceNames& names = font.face().names();
  QFont qt(QString::fromStdString(names.familyName.empty() ? names.postScriptName : names.familyName));
  const std::string& full = names.fullName;
  // Style is read from the full name, case-sensitively: "Arial Bold Oblique" sets both bold and
  // italic.
  qt.setBold(full.find("Bold") != std::string::npos);
  qt.setItalic(full.find("Italic") != std::string::npos || full.find("Oblique") != std::string::npos);
  return sized(qt, viewUnits, widget);
}

std::optional<QFont> editorFont(const std::string& pdfFontName, double viewUnits, const QWidget& widget) {
  const std::vector<text::Font> candidates = forms::DocumentFont::candidateFonts(pdfFontName, viewUnits);
  if (candidates.empty()) return std::nullopt;
  return qtFontFor(candidates.front(), viewUnits, widget);
}

std::optional<text::Font> boxEditorFont(const std::string& faceName, const std::string& ownFontName,
                                        double pointSize) {
  for (const std::string& name : {faceName, ownFontName, std::string("Helvetica")}) {
    if (name.empty()) continue;
    std::vector<text::Font> candidates = forms::DocumentFont::candidateFonts(name, pointSize);
    if (!candidates.empty()) return std::move(candidates.front());
  }
  return std::nullopt;
}

QFont fieldEditorFont(const pdf::Annotation& widget, const QWidget& editor) {
  const forms::DocumentFont::Appearance appearance = forms::DocumentFont::widgetAppearance(widget);
  if (appearance.name && !appearance.name->isEmpty() && appearance.size && *appearance.size > 0)
    if (auto font = editorFont(appearance.name->toStdString(), std::max(12.0, *appearance.size), editor))
      return *font;
  if (const auto own = widget.font(); own && own->size > 0)
    if (auto font = editorFont(own->postScriptName, own->size, editor)) return *font;
  return sized(QApplication::font(), 18, editor);
}

}  // namespace editor
