/*
 * Paints one value into one widget: background, then frame, then text, turned about the widget's
 * centre if needed. Text goes either on one aligned line or into comb cells, and both ways go
 * through a set line that knows its width and ink and can draw itself. The rotation and box
 * helpers are also used when operations are made, so the box measured there is the box painted
 * here. A line kept from the fitting is reused if text and font still match.
 */
#include "forms/NamePainting.h"

#include <algorithm>
#include <numbers>
#include <variant>

#include <QString>

#include "forms/GlyphCoverage.h"
#include "forms/NameFitting.h"
#include "platform/gfx/Context.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"
#include "platform/text/Unicode.h"

namespace forms {
namespace {

using DocumentFont::Alignment;

// One line of text in its font, ready to measure and draw. A font that shows every character through its
// character map is shaped by the text layer; one that has the glyphs only under their glyph names (subset
// fonts without a usable map) is set glyph by glyph at its plain advances. A line the fitting already set in
// that font is taken as it is.
class SetLine {
 public:
  // Only a pointer to the layout is kept, so the fitted line must outlive this object.
  explicit SetLine(const FittedLine& fitted)
      : font_(fitted.font), width_(fitted.layout.typographicWidth()), ink_(fitted.layout.inkBounds()),
        content_(&fitted.layout) {}

  SetLine(QStringView line, const text::Font& font) : font_(font) {
    if (!DocumentFont::coversText(line, font)) {
      // Glyph names are tried only when the character map falls short. If they fail too, the line
      // is still shaped with the given font.
      if (auto glyphs = DocumentFont::glyphs(line, font)) {
        setByGlyphNames(line, *glyphs);
        return;
      }
    }
    const text::Layout layout(line, font);
    width_ = layout.typographicWidth();
    ink_ = layout.inkBounds();
    content_ = layout;
  }

  const std::optional<gfx::Rect>& ink() const { return ink_; }
  // The ink's width when there is measurable ink, else the advance.
  double width() const { return ink_ && ink_->width > 1 ? ink_->width : width_; }
  const text::Font& font() const { return font_; }

  void draw(gfx::Context& context, gfx::Point origin, const gfx::Rgba& color) const {
    if (const auto* layout = std::get_if<text::Layout>(&content_)) {
      layout->draw(context, origin, color);
      return;
    }
    if (const auto* fitted = std::get_if<const text::Layout*>(&content_)) {
      (*fitted)->draw(context, origin, color);
      return;
    }
    // Reached only for lines set by glyph names, as each constructor fills content_ with one of
    // the three kinds. Glyph positions start at 0, and the translation moves them to the origin.
    gfx::GlyphRun run;
    run.font = font_.fzFont();
    run.size = float(font_.pointSize());
    run.glyphs = std::get<std::vector<gfx::Glyph>>(content_);
    run.color = color;
    run.transform = gfx::Affine::translation(origin.x, origin.y);
    context.drawGlyphRun(run);
  }

 private:
  // Needs one glyph per character of the line, as DocumentFont::glyphs returns them. Advances are
  // added without kerning: 6 and then 5 put the second glyph at 6 and make the width 11.
  void setByGlyphNames(QStringView line, const std::vector<text::GlyphId>& ids) {
    const std::vector<qsizetype> starts = text::graphemeBoundaries(line);
    std::vector<gfx::Glyph> glyphs;
    glyphs.reserve(ids.size());
    double pen = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const int unicode = i + 1 < starts.size() ? int(text::codePointAt(line, starts[i])) : 0;
      glyphs.push_back({int(ids[i]), unicode, pen, 0});
      // A glyph without bounds still moves the pen but adds nothing to the ink.
      if (auto bounds = font_.glyphBounds(ids[i])) {
        const gfx::Rect placed = bounds->offsetBy(pen, 0);
        ink_ = ink_ ? ink_->united(placed) : placed;
      }
      pen += font_.advance(ids[i]);
    }
    width_ = pen;
    content_ = std::move(glyphs);
  }

  text::Font font_;
  double width_ = 0;
  std::optional<gfx::Rect> ink_;
  std::variant<std::monostate, text::Layout, std::vector<gfx::Glyph>, const text::Layout*> content_;
};

// A line with plenty of room sits low in the padded box, one with little room is centred in it, and one
// taller than the box rests on its padded bottom.
double baselineY(const gfx::Rect& r, std::optional<double> baselineFraction, const SetLine& line) {
  // A stated fraction overrides the rules below: 0.3 in a box 20 high puts the baseline 6 above
  // its bottom.
  if (baselineFraction) return r.minY() + *baselineFraction * r.height;
  const double pad = r.height < 80 ? 5 : 3;
  const double bottom = r.minY() + pad;
  const double top = r.maxY() - pad;
  const double pointSize = line.font().pointSize();
  // At 12 points the limit is 4.2. With 20 points free the line is raised by 4.4, with 2 free by
  // 1, and with negative room by 0, so a line that is too tall overflows at the top.
  const auto offset = [&](double free) { return free > 0.35 * pointSize ? 0.22 * free : std::max(0.0, 0.5 * free); };
  // Subtracting the ink's lower edge puts the ink, not the baseline, at the computed height. Ink
  // reaching down to -2 raises the baseline by 2.
  if (const auto& ink = line.ink(); ink && ink->height > 1) return bottom + offset((top - bottom) - ink->height) - ink->minY();
  const text::Font& font = line.font();
  return bottom + offset((top - bottom) - (font.ascender() - font.descender())) - font.descender();
}

void drawLine(gfx::Context& context, const SetLine& line, gfx::Point origin, const gfx::Rgba& color) {
  context.save();
  context.setFillColor(color);
  line.draw(context, origin, color);
  context.restore();
}

// The fitting's line when it is this text in this font, else the text set afresh.
SetLine setLine(QStringView single, const text::Font& font, const FittedLine* fitted) {
  // Both must match, because the stored layout belongs to that font and size. The fallback lookup
  // is not needed here, since the fitting keeps a line only if its font covers the text.
  if (fitted && fitted->font == font && fitted->text == single) return SetLine(*fitted);
  return SetLine(single, fallbackFont(font, single));
}

void drawTextLine(QStringView text, const text::Font& font, const gfx::Rgba& color, Alignment alignment,
                  gfx::Context& context, const gfx::Rect& rect, double leadingInset,
                  std::optional<double> baselineFraction, const FittedLine* fitted) {
  const QString single = singleLineText(text);
  const SetLine line = setLine(single, font, fitted);
  const gfx::Rect r = rect.standardized();
  const double w = line.width();
  double x = r.minX() + leadingInset;
  if (alignment == Alignment::center) x = r.minX() + std::max(leadingInset, (r.width - w) / 2);
  // A line that is too wide runs out on the left here, since its end is what stays fixed.
  if (alignment == Alignment::right) x = r.maxX() - leadingInset - w;
  drawLine(context, line, {x, baselineY(r, baselineFraction, line)}, color);
}

}  // namespace

int reducedRotation(std::int64_t rotation) {
  // The remainder is taken in 64 bits before narrowing and keeps the sign: 450 gives 90, while -90
  // stays -90 and becomes 270 below.
  const auto reduced = int(rotation % 360);
  return reduced < 0 ? reduced + 360 : reduced;
}

gfx::Rect rotatedTextRect(std::int64_t rotation, const gfx::Rect& rect) {
  const int reduced = reducedRotation(rotation);
  if (reduced != 90 && reduced != 270) return rect;
  const gfx::Rect r = rect.standardized();
  // Width and height swap around the same centre: a box at 0, 0 of 20 by 100 becomes one at -40,
  // 40 of 100 by 20. Angles other than quarter turns to the side keep the box as given.
  return {r.midX() - r.height / 2, r.midY() - r.width / 2, r.height, r.width};
}

text::Font fallbackFont(const text::Font& font, QStringView text) {
  // A font is kept if it can show the text in either of the two ways in which a line can be set.
  // Otherwise the replacement has the same point size.
  if (DocumentFont::coversText(text, font) || DocumentFont::glyphs(text, font)) return font;
  if (auto helvetica = text::FontService::fontNamed("Helvetica", font.pointSize())) return *helvetica;
  return text::FontService::systemFont(font.pointSize());
}

void drawCombText(QStringView text, const text::Font& font, const gfx::Rgba& color, std::int64_t maxLength,
                  std::optional<double> baselineFraction, const gfx::Rect& rect, gfx::Context& context) {
  // Also keeps the cell width below from being divided by zero.
  if (maxLength < 1) return;
  const gfx::Rect r = rect.standardized();
  const double cellWidth = r.width / double(maxLength);
  const QStringList characters = text::graphemeClusters(singleLineText(text));
  const auto count = qsizetype(std::min<std::int64_t>(maxLength, characters.size()));  // the rest is not drawn
  for (qsizetype i = 0; i < count; ++i) {
    // The font is checked per character, so one that is missing changes the face of its own cell
    // only.
    const SetLine line(characters[i], fallbackFont(font, characters[i]));
    const gfx::Rect cell{r.minX() + double(i) * cellWidth, r.minY(), cellWidth, r.height};
    // With six cells in 120 points, a character 8 wide in the third cell starts at 40 + 6 = 46.
    // One wider than its cell starts at the cell's left edge.
    const double x = cell.minX() + std::max(0.0, (cellWidth - line.width()) / 2);
    drawLine(context, line, {x, baselineY(cell, baselineFraction, line)}, color);
  }
}

namespace {

void drawNameOp(QStringView text, const text::Font& font, const gfx::Rgba& color, Alignment alignment,
                gfx::Context& context, const gfx::Rect& bounds, double leadingInset, const FieldChrome& chrome,
                const FittedLine* fitted) {
  // A maximum length alone does not matter here, since it is used only together with comb.
  const bool plain = chrome.rotation == 0 && !chrome.comb && !chrome.background && !chrome.border;
  if (plain) {
    if (!text.isEmpty())
      drawTextLine(text, font, color, alignment, context, bounds, leadingInset, chrome.baselineFraction, fitted);
    return;
  }
  context.save();
  if (chrome.background) {
    context.setFillColor(*chrome.background);
    context.fillRect(bounds);
  }
  if (chrome.border) {
    context.setStrokeColor(*chrome.border);
    context.setLineWidth(1);
    // The line is centred on its path, so moving in by half its width keeps the whole 1-point
    // frame inside the field.
    context.strokeRect(bounds.standardized().insetBy(0.5, 0.5));
  }
  // Background and frame are already painted in the unturned bounds. Only the text is affected by
  // the turn, which brings the swapped box back onto the widget.
  const gfx::Rect textRect = rotatedTextRect(chrome.rotation, bounds);
  if (chrome.rotation != 0) {
    const gfx::Rect r = bounds.standardized();
    context.translate(r.midX(), r.midY());
    // The reduced angle is the same turn, without the rounding a large multiple of 360 would bring.
    context.rotate(reducedRotation(chrome.rotation) * std::numbers::pi / 180);
    context.translate(-r.midX(), -r.midY());
  }
  if (!text.isEmpty()) {
    // A comb field without a length of at least 2 is painted as an ordinary line. In cells, the
    // alignment, the inset and the fitted line are not used.
    if (chrome.comb && chrome.maxLength && *chrome.maxLength >= 2) {
      drawCombText(text, font, color, *chrome.maxLength, chrome.baselineFraction, textRect, context);
    } else {
      drawTextLine(text, font, color, alignment, context, textRect, leadingInset, chrome.baselineFraction, fitted);
    }
  }
  context.restore();
}

}  // namespace

void drawNameOp(QStringView text, const text::Font& font, const gfx::Rgba& color, Alignment alignment,
                gfx::Context& context, const gfx::Rect& bounds, double leadingInset, const FieldChrome& chrome) {
  // Without a fitted line the text is set anew.
  drawNameOp(text, font, color, alignment, context, bounds, leadingInset, chrome, nullptr);
}

// The operation owns the fitted line through its shared pointer, so the raw pointer stays valid
// for the whole call; it is null for operations not made by fitting.
void drawNameOp(const NameDrawOp& op, gfx::Context& context) {
  drawNameOp(op.text, op.font, op.color, op.alignment, context, op.bounds, op.leadingInset, op.chrome,
             op.fitted.line.get());
}

}  // namespace forms
