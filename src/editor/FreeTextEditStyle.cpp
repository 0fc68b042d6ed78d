/*
 * Settles one look for a text box from several sources that may disagree. Size is decided first,
 * because it determines whether the painted text's face, alignment and position may be used.
 * Colour is chosen independently of that. Reading from a box gathers the sources, runs the same
 * decision and then resolves the font from the result.
 */
#include "editor/FreeTextEditStyle.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorFonts.h"
#include "forms/DefaultAppearance.h"
#include "forms/FontNames.h"
#include "forms/WidgetAppearance.h"
#include "platform/pdf/Annotation.h"

namespace editor {
namespace {

// Painted and asked-for sizes this close are one size written two ways.
constexpr double kSameSize = 0.51;

// The cast goes by number, so both enumerations must keep the same values for the same alignments.
pdf::TextAlignment asTextAlignment(forms::DocumentFont::Alignment alignment) {
  return static_cast<pdf::TextAlignment>(static_cast<int>(alignment));
}

std::optional<gfx::Rgba> colourOf(const std::optional<double>& r, const std::optional<double>& g,
                                  const std::optional<double>& b) {
  // A colour counts only when all three components are present; a partial one falls through to the
  // next source.
  if (!r || !g || !b) return std::nullopt;
  return gfx::Rgba{float(*r), float(*g), float(*b), 1};
}

}  // namespace

FreeTextEditStyle freeTextEditStyle(const FreeTextStyleSources& sources) {
  const auto& paint = sources.paint;
  std::optional<double> daSize;
  // An automatic, missing or non-positive size is no size here, so it cannot overrule the painted
  // one.
  if (sources.da && !sources.da->explicitAutoSize && sources.da->size && *sources.da->size > 0) daSize = sources.da->size;
  const std::optional<double> painted =
      paint && paint->paintedSize && *paint->paintedSize > 0 ? paint->paintedSize : std::nullopt;

  FreeTextEditStyle style;
  // Painted 11.6 against an asked-for 12 differs by 0.4 and stays 11.6; painted 9 differs by 3 and
  // gives way to 12. With no size from any source the default of 12 stands.
  if (painted)
    style.pointSize = daSize && std::abs(*painted - *daSize) > kSameSize ? *daSize : *painted;
  else if (daSize)
    style.pointSize = *daSize;
  else if (sources.font && sources.font->size > 0)
    style.pointSize = sources.font->size;
  // False when the asked-for size won: the painted text then shows another size, and its face,
  // alignment and baseline would not fit the style.
  const bool paintedGeometry = painted && std::abs(*painted - style.pointSize) <= kSameSize;

  QString face;
  if (paintedGeometry && paint->name && !paint->name->isEmpty())
    face = *paint->name;
  else if (const auto& named = sources.da && sources.da->name ? sources.da->name : sources.appearance.name;
           named && !named->isEmpty())
    face = *named;
  else if (sources.font && !sources.font->postScriptName.empty())
    face = QString::fromStdString(sources.font->postScriptName);
  else
    face = QStringLiteral("Helvetica");
  style.faceName = QString::fromStdString(forms::DocumentFont::normalizedFontName(face.toStdString()));

  if (paintedGeometry && paint->alignment)
    style.alignment = asTextAlignment(*paint->alignment);
  else if (sources.appearance.alignment)
    style.alignment = asTextAlignment(*sources.appearance.alignment);
  else
    style.alignment = sources.alignment;

  if (paintedGeometry) {
    // A fraction outside this range is dropped, which leaves the line centred vertically.
    if (paint->baselineFraction && *paint->baselineFraction > -0.05 && *paint->baselineFraction < 1.25)
      style.baselineFraction = paint->baselineFraction;
    if (style.alignment == pdf::TextAlignment::left && paint->leadingInset) style.leadingInset = *paint->leadingInset;
  }

  // The painted colour is used even when the painted size lost, since colour does not depend on
  // size.
  if (auto colour = colourOf(sources.appearance.red, sources.appearance.green, sources.appearance.blue))
    style.color = *colour;
  else if (auto paintedColour = paint ? colourOf(paint->red, paint->green, paint->blue) : std::nullopt)
    style.color = *paintedColour;
  else if (sources.fontColor)
    style.color = *sources.fontColor;
  return style;
}

FreeTextEditStyle makeFreeTextEditStyle(const pdf::Annotation& box) {
  FreeTextStyleSources sources;
  sources.appearance = forms::DocumentFont::widgetAppearance(box);
  sources.paint = forms::DocumentFont::freeTextPaint(box);
  if (const std::optional<pdf::ObjectValue> da = box.value("DA"))
    if (const auto* text = std::get_if<std::string>(&da->value))
      sources.da = forms::DocumentFont::parseDefaultAppearance(QString::fromStdString(*text));
  sources.font = box.font();
  sources.alignment = box.alignment();
  sources.fontColor = box.fontColor();
  FreeTextEditStyle style = freeTextEditStyle(sources);
  // Resolved last because it needs the final face and size.
  style.font = boxEditorFont(style.faceName.toStdString(), sources.font ? sources.font->postScriptName : "",
                             std::max(0.5, style.pointSize));
  return style;
}

}  // namespace editor
