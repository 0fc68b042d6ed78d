#pragma once
// Paints a field value into its field rectangle through any gfx::Context (pixmap, PDF page, display list,
// bounds): background and border, the turn of rotated fields, and the text as one line placed by alignment
// and leading inset, or one character centred in each comb cell. Nothing is clipped. The context's user space
// is the page's PDF user space (y up), the space `bounds` is given in. Reentrant; keeps nothing between calls.

#include <cstdint>
#include <optional>

#include <QStringView>

#include "forms/Appearance.h"
#include "forms/NameDrawOp.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/text/Font.h"

namespace gfx {
class Context;
}

namespace forms {

// Every graphics state saved is restored; an empty text without chrome leaves the context untouched.
void drawNameOp(QStringView text, const text::Font& font, const gfx::Rgba& color, DocumentFont::Alignment alignment,
                gfx::Context& context, const gfx::Rect& bounds, double leadingInset, const FieldChrome& chrome);
void drawNameOp(const NameDrawOp& op, gfx::Context& context);

// The rotation reduced to 0...359.
int reducedRotation(std::int64_t rotation);

// The text rectangle of a field turned by `rotation` degrees: for a quarter turn either way the rectangle
// with the same centre and width and height exchanged, else the rectangle itself.
gfx::Rect rotatedTextRect(std::int64_t rotation, const gfx::Rect& rect);

// The font itself when it shows every character of the text, else "Helvetica" at its size, else the
// system font. Characters that font lacks still fall back one by one in the text layer.
text::Font fallbackFont(const text::Font& font, QStringView text);

// The first maxLength characters of the text, each centred in its cell of the rectangle divided into
// maxLength equal cells, each in the font chosen for that character alone.
void drawCombText(QStringView text, const text::Font& font, const gfx::Rgba& color, std::int64_t maxLength,
                  std::optional<double> baselineFraction, const gfx::Rect& rect, gfx::Context& context);

}  // namespace forms
