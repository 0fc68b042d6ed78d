#pragma once
// A device that passes every call on to another device, changing only how text reaches it:
//  - glyphs can be noted (for cutting embedded fonts down to what a PDF shows);
//  - text can become path fills of the glyph outlines (aliased drawing must not use hinted glyph bitmaps,
//    and the PDF writer refuses some fonts), with glyphs outside an area of interest dropped;
//  - chosen glyphs of text fills can be left out (a page drawn without the text another pass redraws).

extern "C" {
#include <mupdf/fitz.h>
}

namespace gfx {

class FilteredFills;
class GlyphOutlineCache;
class GlyphUsage;

// Asked for each glyph of a text fill whether the glyph is left out of the drawing: its glyph id, its origin
// in device space and the fill's colour as given. Runs inside MuPDF's device calls: C calls only, no throwing.
struct FillGlyphFilter {
  bool (*leaveOut)(void* arg, int glyph, fz_point deviceOrigin, fz_colorspace* colorspace, const float* color) = nullptr;
  void* arg = nullptr;
};

// One step of an outline sent to a line fill: a move to `at`, a line to it, or a close of the subpath.
struct LineStep {
  enum class Kind { move, line, close };
  Kind kind;
  fz_point at;  // device space; unused by a close
};

// The relay's target taking solid fills of outlined glyphs straight from their lines as they are cut, with no
// path between: it is sent the moves, lines and closes a path of them would hold, in the same order, a few
// hundred at a time, with their points already in device space as MuPDF's fill places them (x = a x + c y + e
// and y = b x + d y + f of the ctm, in those float steps). Runs inside MuPDF's device calls: C calls only, no
// throwing. The target must truncate y to fixed point with 8 fraction bits, mark a line only on the rows whose
// sample centres (y + 0.5) lie between its ends there, and decline points 2^21 or further off: a run of lines
// between the same two centres is then sent as the one line from its first point to its last.
struct LineFill {
  // Starts a fill by the nonzero rule; false when the target would rather take it as a path.
  bool (*begin)(void* arg, fz_matrix ctm, fz_colorspace* colorspace, const float* color, float alpha,
                fz_color_params params) = nullptr;
  // The next `count` steps of the fill begun.
  void (*take)(void* arg, const LineStep* steps, int count) = nullptr;
  // Paints the fill begun; false when the target declined it after all, having painted nothing of it.
  bool (*end)(void* arg) = nullptr;
  void* arg = nullptr;
  // Draws a glyph of the fill begun at once, from a sample mask its instances share, placed by
  // `glyphToDevice` (glyph space, one unit an em, to device space); false when it is to go as lines. Null:
  // every glyph goes as lines.
  bool (*stamp)(void* arg, fz_context* ctx, fz_font* font, int gid, const fz_matrix& glyphToDevice) = nullptr;
};

struct RelayOptions {
  enum class Text {
    pass,                 // text goes on as text
    outline,              // every glyph becomes its outline
    outlineUnwritable,    // only text in fonts the PDF writer cannot embed becomes outlines
  };
  Text text = Text::pass;
  GlyphUsage* glyphUsage = nullptr;  // notes every glyph passed on as text
  // Glyph outlines kept by the caller across drawings (it must outlive the relay); nothing: the relay keeps
  // its own for its life.
  GlyphOutlineCache* outlines = nullptr;
  fz_rect cull = fz_infinite_rect;   // device space: outlined glyphs wholly outside (with a small margin) are dropped
  FillGlyphFilter fillFilter;        // none when its function is null
  // With a fill filter: the fills it filtered, kept by the caller across drawings of the same display list
  // (it must outlive the relay). Nothing: each fill is filtered as it comes.
  FilteredFills* filteredFills = nullptr;
  // When the target is a MuPDF draw device without a transform of its own, its window (device space):
  // outlined glyph fills then reach it with their curves already cut into the lines it would cut them into,
  // those wholly above or below the window as their chords, which it makes nothing of either; under its
  // centre-of-pixel rule, runs of lines that cross no row of sample centres also go as their chords. The
  // same pixels, for less of its work. Empty: curves go on as curves.
  fz_rect drawWindow = fz_empty_rect;
  // With such a window and its centre-of-pixel rule: how the target takes opaque glyph fills as lines, in the
  // same groups of glyphs as their paths. None when `begin` is null: they go as paths.
  LineFill lineFill;
};

// Where a text span places one of its glyphs: the span's matrix moved to the glyph's origin.
inline fz_matrix glyphPlacement(const fz_text_span& span, const fz_text_item& item) {
  fz_matrix trm = span.trm;
  trm.e = item.x;
  trm.f = item.y;
  return trm;
}

// The bounds (device space) of glyph `gid`'s outline placed by `glyphToDevice`, its curves' control points
// included; empty when the glyph has no outline or it cannot be had. Outlines are taken once per cache.
fz_rect glyphOutlineBounds(fz_context* ctx, GlyphOutlineCache* outlines, fz_font* font, int gid,
                           const fz_matrix& glyphToDevice) noexcept;
// Sends the glyph's outline placed by `glyphToDevice` to `lines.take` (neither begun nor ended here), its
// curves cut into the lines MuPDF's centre-of-pixel fill under that matrix cuts them into, in the window
// (device space) as a relay's line fill sends them; false, having sent nothing or part, when the outline
// cannot be had.
bool sendGlyphLines(fz_context* ctx, GlyphOutlineCache* outlines, fz_font* font, int gid,
                    const fz_matrix& glyphToDevice, const fz_rect& window, const LineFill& lines) noexcept;

// Call inside mupdf::guarded. The relay keeps `target`; `glyphUsage` must outlive it.
fz_device* newRelayDevice(fz_context* ctx, fz_device* target, const RelayOptions& options);

}  // namespace gfx
