#pragma once
// Qt fonts for the inline editors from the fonts PDF names resolve to. Sizes come in view units (logical
// pixels) and become point sizes through the widget's logical DPI.

#include <QFont>

#include <optional>
#include <string>

class QWidget;

namespace pdf {
class Annotation;
}
namespace text {
class Font;
}

namespace editor {

// The first candidate font of a PDF font name at a size in view units, as a Qt font; none when the name
// resolves to nothing.
std::optional<QFont> editorFont(const std::string& pdfFontName, double viewUnits, const QWidget& widget);

// A text box's font: the first candidate font of `faceName`, else of the box's own font name, else of
// "Helvetica"; none when nothing resolves. Its ascender and descender place the editor's first baseline.
std::optional<text::Font> boxEditorFont(const std::string& faceName, const std::string& ownFontName,
                                        double pointSize);

// The Qt font drawing that font's face at a size in view units.
QFont qtFontFor(const text::Font& font, double viewUnits, const QWidget& widget);

// A text field's editor font, not scaled by the zoom: its appearance's font at no less than 12, else the
// annotation's own font, else the system font at 18.
QFont fieldEditorFont(const pdf::Annotation& widget, const QWidget& editor);

}  // namespace editor
