/*
 * Lays out one line of text as runs of positioned glyphs. The text is cut at grapheme boundaries
 * into segments of one font each, with fallback fonts where the requested one lacks a glyph, and
 * HarfBuzz shapes each segment in font units. place() then scales those units to the point size
 * and derives pen positions, width, line height and ink bounds. runs_ and shaped_ run in parallel,
 * by run and by glyph, so they must be filled together and before place() is called.
 */
#include "platform/text/Layout.h"

#include <algorithm>

#include <hb.h>

#include <QChar>
#include <QString>

#include "platform/gfx/Context.h"
#include "platform/text/FontService.h"
#include "platform/text/Unicode.h"

namespace text {
namespace {

// A stretch of the text set in one font, in UTF-16 offsets.
struct Segment {
  // Held by value, since the fallback it may be copied from lasts for only one pass of the loop in
  // segmentsOf.
  Font font;
  qsizetype start;
  qsizetype end;
};

// Controls, format characters (joiners, direction marks) and variation selectors show no glyph of their
// own, so a font is not passed over for lacking them.
bool needsGlyph(char32_t c) {
  const QChar::Category category = QChar::category(c);
  if (category == QChar::Other_Control || category == QChar::Other_Format) return false;
  // Unicode classes variation selectors as marks, not format characters, so the category test
  // above does not catch them.
  const bool variationSelector = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
  return !variationSelector;
}

// The first character of the cluster the font has no glyph for.
std::optional<char32_t> firstMissing(QStringView cluster, const Font& font) {
  for (qsizetype i = 0; i < cluster.size(); ++i) {
    const char32_t c = codePointAt(cluster, i);
    // A character above U+FFFF takes two UTF-16 units, so its second half is skipped.
    if (c > 0xFFFF) ++i;
    if (needsGlyph(c) && font.glyphForCodePoint(c) == 0) return c;
  }
  return std::nullopt;
}

// Picks one font for the whole cluster, so a letter and its mark are not split between fonts. The
// result may refer into `fallback`, which the caller must keep alive while using it.
const Font& fontForCluster(QStringView cluster, const Font& font, std::optional<Font>& fallback) {
  const std::optional<char32_t> missing = firstMissing(cluster, font);
  if (!missing) return font;
  // A letter and its mark that the font has as one precomposed glyph: shaping composes them.
  const QString composed = cluster.toString().normalized(QString::NormalizationForm_C);
  // For example, "e" followed by U+0301 composes to U+00E9: a font with that glyph but no
  // combining accent is kept.
  if (composed != cluster && !firstMissing(composed, font)) return font;
  fallback = FontService::fallbackFont(*missing, font.pointSize());
  return fallback ? *fallback : font;  // nothing has it: the font's own "missing" glyph shows
}

std::vector<Segment> segmentsOf(QStringView text, const Font& font) {
  std::vector<Segment> segments;
  const std::vector<qsizetype> boundaries = graphemeBoundaries(text);
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    const qsizetype start = boundaries[i - 1];
    const qsizetype end = boundaries[i];
    std::optional<Font> fallback;
    const Font& chosen = fontForCluster(text.mid(start, end - start), font, fallback);
    // Neighbouring clusters in the same font are joined so they are shaped together. With "ab", an
    // emoji from a fallback font and "c", the segments are [0,2), [2,4) and [4,5).
    if (!segments.empty() && segments.back().font == chosen) {
      segments.back().end = end;
    } else {
      segments.push_back({chosen, start, end});
    }
  }
  return segments;
}

// Shapes one segment with the whole text as context, in font units.
std::vector<Layout::Shaped> shape(QStringView text, const Segment& segment, Layout::Kerning kerning,
                                  std::vector<gfx::Glyph>& glyphs) {
  hb_buffer_t* buffer = hb_buffer_create();
  // Passing the whole text with an offset makes the cluster values count from the start of the
  // text, which the lookup of each glyph's character below relies on.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()),
                      unsigned(segment.start), int(segment.end - segment.start));
  hb_buffer_guess_segment_properties(buffer);
  const hb_feature_t noKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
  const bool kerned = kerning == Layout::Kerning::fromFont;
  hb_shape(segment.font.face().shapingFont(), buffer, kerned ? nullptr : &noKerning, kerned ? 0 : 1);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<Layout::Shaped> shaped;
  shaped.reserve(count);
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    gfx::Glyph glyph;
    // After shaping, this field holds a glyph number, no longer a character.
    glyph.gid = int(infos[i].codepoint);
    // Only the first glyph of a character carries it, so extracted text has it once.
    const bool startsCluster = i == 0 || infos[i].cluster != infos[i - 1].cluster;
    glyph.unicode = startsCluster ? int(codePointAt(text, qsizetype(infos[i].cluster))) : 0;
    glyphs.push_back(glyph);
    shaped.push_back({positions[i].x_advance, positions[i].x_offset, positions[i].y_offset});
  }
  // infos and positions point into the buffer, so it is released only after they have been copied.
  hb_buffer_destroy(buffer);
  return shaped;
}

// The descender is usually negative, so subtracting it adds its depth: 9 - (-3) + 1 gives 13.
double lineHeightOf(const Font& font) { return font.ascender() - font.descender() + font.leading(); }

}  // namespace

Layout::Layout(QStringView text, const Font& font, Kerning kerning) : font_(font) {
  for (const Segment& segment : segmentsOf(text, font)) {
    Run run{segment.font, {}};
    shaped_.push_back(shape(text, segment, kerning, run.glyphs));
    runs_.push_back(std::move(run));
  }
  place();
}

// Shaping results are in font units and do not depend on size, so they are reused. The copied
// glyph positions are still those of the old size until place() overwrites them.
Layout Layout::withSize(double pointSize) const {
  Layout resized(font_.withSize(pointSize));
  resized.runs_.reserve(runs_.size());
  for (const Run& run : runs_) resized.runs_.push_back({run.font.withSize(pointSize), run.glyphs});
  resized.shaped_ = shaped_;
  resized.place();
  return resized;
}

void Layout::place() {
  double pen = 0;
  // Starting from the requested font gives empty text a line height too; a taller fallback run can
  // only raise it.
  lineHeight_ = lineHeightOf(font_);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    Run& run = runs_[r];
    // At 12 points and 1000 units per em the scale is 0.012, so an advance of 500 units moves the
    // pen 6 points.
    const double scale = run.font.pointSize() / run.font.face().unitsPerEm();
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      const Shaped& units = shaped_[r][i];
      // The offset shifts this glyph alone; the pen moves by the advance, so a raised or shifted
      // mark does not displace what follows.
      run.glyphs[i].x = pen + units.xOffset * scale;
      run.glyphs[i].y = units.yOffset * scale;
      pen += units.xAdvance * scale;
    }
    lineHeight_ = std::max(lineHeight_, lineHeightOf(run.font));
  }
  width_ = pen;
  ink_.reset();
  for (const Run& run : runs_) {
    for (const gfx::Glyph& glyph : run.glyphs) {
      std::optional<gfx::Rect> bounds = run.font.glyphBounds(GlyphId(glyph.gid));
      // Glyphs without ink are left out, so a line of spaces has a width but no ink bounds.
      if (!bounds) continue;
      const gfx::Rect placed = bounds->offsetBy(glyph.x, glyph.y);
      ink_ = ink_ ? ink_->united(placed) : placed;
    }
  }
}

// Swaps the face without shaping or placing again, so the replacement must keep the same glyph
// numbers and metrics, as a face from cutDownTo keeps its numbers. Runs are matched by the face's
// address, and each keeps its size and PostScript name.
Layout Layout::withFace(const FontFace& face, const std::shared_ptr<const FontFace>& replacement) const {
  Layout moved = *this;
  for (Run& run : moved.runs_)
    if (&run.font.face() == &face) run.font = Font(replacement, run.font.pointSize(), run.font.postScriptName());
  return moved;
}

void Layout::draw(gfx::Context& context, gfx::Point origin, const gfx::Rgba& color) const {
  for (const Run& run : runs_) {
    gfx::GlyphRun glyphRun;
    glyphRun.font = run.font.fzFont();
    glyphRun.size = float(run.font.pointSize());
    glyphRun.glyphs = run.glyphs;
    glyphRun.color = color;
    // Glyph positions are relative to the start of the baseline, so moving the line to `origin`
    // takes only a translation.
    glyphRun.transform = gfx::Affine::translation(origin.x, origin.y);
    context.drawGlyphRun(glyphRun);
  }
}

}  // namespace text
