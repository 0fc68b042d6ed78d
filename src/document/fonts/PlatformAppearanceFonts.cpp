// The writer's font services on the platform's font service, text layout and PDF builder. Every call may
// come from the save's background thread: the font service locks its own state, and each builder belongs
// to one call.
#include "document/AppearanceFontServices.h"

#include <array>
#include <memory>
#include <vector>

#include "document/RecentResults.h"
#include "document/SingleByteEncoding.h"
#include "platform/core/Log.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"
#include "platform/text/MacRoman.h"

namespace document {

double standardTextWidth(const std::string& baseFont, const QString& text, double size) {
  const auto font = text::FontService::fontNamed(baseFont, size);
  if (!font) return 0;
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

namespace {

// The line's layouts with the system face swapped for a copy cut down to the glyphs they show: the PDF
// writer then measures and embeds a few glyphs instead of the thousands of the whole face. The layouts
// stay as they are when it cannot be cut.
void cutSystemFace(std::vector<text::Layout>& layouts, const text::Font& system) {
  std::vector<text::GlyphId> glyphs;
  for (const text::Layout& layout : layouts)
    for (const text::Layout::Run& run : layout.runs())
      if (&run.font.face() == &system.face())
        for (const gfx::Glyph& glyph : run.glyphs) glyphs.push_back(static_cast<text::GlyphId>(glyph.gid));
  if (glyphs.empty()) return;
  const std::shared_ptr<const text::FontFace> cut = system.face().cutDownTo(glyphs);
  if (!cut) return;
  for (text::Layout& layout : layouts) layout = layout.withFace(system.face(), cut);
}

// What decides a drawn line: the same line drawn again gives the same page.
struct DrawnLine {
  std::shared_ptr<const text::FontFace> face;  // held, so that its address is not taken by another face
  QString text;
  double size = 0;
  std::array<double, 3> colour{};
  int alignment = 0;
  int combCells = 0;
  double width = 0, height = 0;

  bool operator==(const DrawnLine& other) const {
    return face == other.face && text == other.text && size == other.size && colour == other.colour &&
           alignment == other.alignment && combCells == other.combCells && width == other.width &&
           height == other.height;
  }
};

std::optional<Bytes> drawLinePage(const QString& text, const LineStyle& style, const AppearanceFrame& frame,
                                  const text::Font& font) {
  try {
    gfx::PdfBuilder builder;
    gfx::Context& context = builder.beginPage(gfx::Rect{0, 0, frame.width, frame.height});
    const gfx::Rgba colour{static_cast<float>(style.colour[0]), static_cast<float>(style.colour[1]),
                           static_cast<float>(style.colour[2]), 1};
    const double y = lineBaselineY(style, frame.height);
    // One layout per comb cell, else one for the line, each with the x where it starts.
    std::vector<text::Layout> layouts;
    std::vector<double> starts;
    if (style.combCells > 0) {
      const double cell = frame.width / style.combCells;
      for (QChar c : text) {
        if (static_cast<int>(layouts.size()) >= style.combCells) break;
        const text::Layout& layout = layouts.emplace_back(QString(c), font, text::Layout::Kerning::off);
        starts.push_back(cell * static_cast<double>(starts.size()) + (cell - layout.typographicWidth()) / 2);
      }
    } else {
      const text::Layout& layout = layouts.emplace_back(text, font, text::Layout::Kerning::off);
      starts.push_back(lineStartX(style, frame.width, layout.typographicWidth()));
    }
    cutSystemFace(layouts, font);
    for (std::size_t k = 0; k < layouts.size(); ++k) layouts[k].draw(context, {starts[k], y}, colour);
    builder.endPage();
    return builder.finish();
  } catch (const std::exception& error) {
    qCWarning(lcSave) << "Could not draw a new appearance in an embedded font:" << error.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<Bytes> drawnLinePage(const QString& text, const LineStyle& style, const AppearanceFrame& frame) {
  const text::Font font = text::FontService::systemFont(style.size);
  DrawnLine line{font.sharedFace(), text,        style.size,  style.colour,
                 style.alignment,   style.combCells, frame.width, frame.height};
  // Every save of a document writes the appearances of all its new values again, and drawing one (shaping,
  // cutting the face, writing the page) costs more than the rest of the save of a large form: a value
  // saved again reuses its page.
  static RecentResults<DrawnLine, Bytes> pages(32);
  if (std::optional<Bytes> known = pages.find(line)) return known;
  std::optional<Bytes> page = drawLinePage(text, style, frame, font);
  if (page) pages.add(std::move(line), *page);
  return page;
}

}  // namespace document
