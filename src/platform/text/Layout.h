#pragma once
// One line of text shaped with HarfBuzz, measured and drawn. Characters the font lacks are set in a
// fallback font (the system font, else an installed face that has them), a whole user-perceived character
// at a time. Runs are placed in text order; there is no bidirectional reordering between runs.
// Positions are in points relative to the line's origin on the baseline, y up. An immutable value.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QStringView>

#include "platform/gfx/GlyphRun.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/text/Font.h"

namespace gfx {
class Context;
}

namespace text {

class Layout {
 public:
  struct Run {
    Font font;
    std::vector<gfx::Glyph> glyphs;
  };

  // What shaping gave for one glyph, in font units.
  struct Shaped {
    std::int32_t xAdvance = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
  };

  enum class Kerning {
    fromFont,  // the font's kerning pairs apply, as in any typeset line
    off,       // glyphs sit at their plain advances
  };

  Layout(QStringView text, const Font& font, Kerning kerning = Kerning::fromFont);

  // The same line set at another size, exactly as a new layout of the text at that size would be, without
  // shaping it again: the fonts chosen and the shaping in font units do not depend on the size.
  Layout withSize(double pointSize) const;

  const std::vector<Run>& runs() const { return runs_; }
  // The advance of the whole line: where a following line of text would start.
  double typographicWidth() const { return width_; }
  // The union of the glyphs' ink, exact to their outlines; nothing when no glyph has ink (spaces only).
  const std::optional<gfx::Rect>& inkBounds() const { return ink_; }
  // Ascender - descender + leading, the largest among the fonts the line uses.
  double lineHeight() const { return lineHeight_; }

  // The same line with the runs set in `face` set in `replacement`, which must have the line's glyphs under
  // the same numbers (a copy of `face` cut down to them): drawn into a PDF, it embeds just those glyphs.
  Layout withFace(const FontFace& face, const std::shared_ptr<const FontFace>& replacement) const;

  // Draws the line with its origin at `origin` in the context's user space.
  void draw(gfx::Context& context, gfx::Point origin, const gfx::Rgba& color) const;

 private:
  explicit Layout(const Font& font) : font_(font) {}
  // Glyph positions, width, line height and ink from the shaped units at the runs' sizes.
  void place();

  Font font_;
  std::vector<Run> runs_;
  std::vector<std::vector<Shaped>> shaped_;  // one list per run
  double width_ = 0;
  std::optional<gfx::Rect> ink_;
  double lineHeight_ = 0;
};

}  // namespace text
