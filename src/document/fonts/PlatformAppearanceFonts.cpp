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

// One line laid out as a new appearance places it: one layout per comb cell, else one for the line, each
// with the x where it starts.
struct PlacedLine {
  std::vector<text::Layout> layouts;
  std::vector<double> starts;
  double baseline = 0;
  gfx::Rgba colour;
  gfx::Rect page;
};

PlacedLine placedLine(const LineToDraw& line, const text::Font& font) {
  const LineStyle& style = line.style;
  PlacedLine placed;
  placed.page = gfx::Rect{0, 0, line.frame.width, line.frame.height};
  placed.colour = gfx::Rgba{static_cast<float>(style.colour[0]), static_cast<float>(style.colour[1]),
                            static_cast<float>(style.colour[2]), 1};
  placed.baseline = lineBaselineY(style, line.frame.height);
  if (style.combCells > 0) {
    const double cell = line.frame.width / style.combCells;
    for (QChar c : line.text) {
      if (static_cast<int>(placed.layouts.size()) >= style.combCells) break;
      const text::Layout& layout = placed.layouts.emplace_back(QString(c), font, text::Layout::Kerning::off);
      placed.starts.push_back(cell * static_cast<double>(placed.starts.size()) + (cell - layout.typographicWidth()) / 2);
    }
  } else {
    const text::Layout& layout = placed.layouts.emplace_back(line.text, font, text::Layout::Kerning::off);
    placed.starts.push_back(lineStartX(style, line.frame.width, layout.typographicWidth()));
  }
  return placed;
}

// The lines' layouts with the system face swapped for one copy cut down to the glyphs they all show: the PDF
// writer then measures and embeds a few glyphs instead of the thousands of the whole face, once for all the
// lines. The layouts stay as they are when it cannot be cut.
void cutSystemFace(std::vector<PlacedLine>& lines, const text::Font& system) {
  std::vector<text::GlyphId> glyphs;
  for (const PlacedLine& line : lines)
    for (const text::Layout& layout : line.layouts)
      for (const text::Layout::Run& run : layout.runs())
        if (&run.font.face() == &system.face())
          for (const gfx::Glyph& glyph : run.glyphs) glyphs.push_back(static_cast<text::GlyphId>(glyph.gid));
  if (glyphs.empty()) return;
  const std::shared_ptr<const text::FontFace> cut = system.face().cutDownTo(glyphs);
  if (!cut) return;
  for (PlacedLine& line : lines)
    for (text::Layout& layout : line.layouts) layout = layout.withFace(system.face(), cut);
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

std::optional<Bytes> drawPages(const std::vector<LineToDraw>& lines) {
  try {
    std::vector<PlacedLine> placed;
    for (const LineToDraw& line : lines) placed.push_back(placedLine(line, text::FontService::systemFont(line.style.size)));
    if (!lines.empty()) cutSystemFace(placed, text::FontService::systemFont(lines.front().style.size));
    gfx::PdfBuilder builder;
    for (const PlacedLine& line : placed) {
      gfx::Context& context = builder.beginPage(line.page);
      for (std::size_t k = 0; k < line.layouts.size(); ++k)
        line.layouts[k].draw(context, {line.starts[k], line.baseline}, line.colour);
      builder.endPage();
    }
    return builder.finish();
  } catch (const std::exception& error) {
    qCWarning(lcSave) << "Could not draw a new appearance in an embedded font:" << error.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<Bytes> drawnLinePage(const QString& text, const LineStyle& style, const AppearanceFrame& frame) {
  return drawnLinePages({LineToDraw{text, style, frame}});
}

std::optional<Bytes> drawnLinePages(const std::vector<LineToDraw>& lines) {
  std::vector<DrawnLine> key;
  for (const LineToDraw& line : lines) {
    const LineStyle& style = line.style;
    key.push_back({text::FontService::systemFont(style.size).sharedFace(), line.text, style.size, style.colour,
                   style.alignment, style.combCells, line.frame.width, line.frame.height});
  }
  // Every save of a document writes the appearances of all its new values again, and drawing them (shaping,
  // cutting the face, writing the pages) costs more than the rest of the save of a large form: values saved
  // again reuse their pages.
  static RecentResults<std::vector<DrawnLine>, Bytes> drawings(32);
  if (std::optional<Bytes> known = drawings.find(key)) return known;
  std::optional<Bytes> drawn = drawPages(lines);
  if (drawn) drawings.add(std::move(key), *drawn);
  return drawn;
}

}  // namespace document
