// The writer's font services on the platform's font service, text layout and PDF builder. Every call may
// come from the save's background thread: the font service locks its own state, and each builder belongs
// to one call.
#include "document/AppearanceFontServices.h"

#include "document/SingleByteEncoding.h"
#include "platform/core/Log.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"
#include "platform/text/MacRoman.h"

namespace document {

double standardTextWidth(const std::string& baseFont, ByteView winAnsi, double size) {
  const auto font = text::FontService::fontNamed(baseFont, size);
  if (!font) return 0;
  QString text;
  for (std::uint8_t byte : winAnsi) text += QChar(winAnsiEncoding()[byte]);
  return text::Layout(text, *font, text::Layout::Kerning::off).typographicWidth();
}

const SingleByteEncoding& macRomanEncoding() {
  static const SingleByteEncoding table = [] {
    SingleByteEncoding codes{};
    for (int code = 0x20; code <= 0xFF; ++code) {
      if (code == 0x7F) continue;
      const char32_t c = text::macRomanCharacter(static_cast<std::uint8_t>(code));
      if (c <= 0xFFFF) codes[static_cast<std::size_t>(code)] = static_cast<char16_t>(c);
    }
    return codes;
  }();
  return table;
}

bool fontProgramShows(ByteView program, std::u16string_view characters) {
  const auto font = text::FontService::fontFromData(program, 12);
  if (!font) return false;
  for (char16_t c : characters)
    if (font->glyphForCodePoint(c) == 0) return false;
  return true;
}

std::optional<Bytes> drawnLinePage(const QString& text, const LineStyle& style, const AppearanceFrame& frame) {
  try {
    gfx::PdfBuilder builder;
    gfx::Context& context = builder.beginPage(gfx::Rect{0, 0, frame.width, frame.height});
    const text::Font font = text::FontService::systemFont(style.size);
    const gfx::Rgba colour{static_cast<float>(style.colour[0]), static_cast<float>(style.colour[1]),
                           static_cast<float>(style.colour[2]), 1};
    const double y = lineBaselineY(style, frame.height);
    if (style.combCells > 0) {
      const double cell = frame.width / style.combCells;
      int k = 0;
      for (QChar c : text) {
        if (k >= style.combCells) break;
        const text::Layout layout(QString(c), font, text::Layout::Kerning::off);
        layout.draw(context, {cell * k + (cell - layout.typographicWidth()) / 2, y}, colour);
        ++k;
      }
    } else {
      const text::Layout layout(text, font, text::Layout::Kerning::off);
      layout.draw(context, {lineStartX(style, frame.width, layout.typographicWidth()), y}, colour);
    }
    builder.endPage();
    return builder.finish();
  } catch (const std::exception& error) {
    qCWarning(lcSave) << "Could not draw a new appearance in an embedded font:" << error.what();
    return std::nullopt;
  }
}

}  // namespace document
