#pragma once
// Small documents the editor tests draw on, written by the tests.

#include <memory>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/gfx/Rect.h"
#include "platform/pdf/Document.h"

namespace editortest {

inline constexpr int kLinesPerPage = 3;
inline constexpr double kLineX = 72;
inline constexpr double kFontSize = 12;
// The baseline of a text line (0 is the top one) on every page.
inline constexpr double lineBaseline(int line) { return 700 - 40 * line; }
// A rectangle around the glyphs of a line, a little larger than they are and clear of the other lines.
inline gfx::Rect lineArea(int line) { return {kLineX - 4, lineBaseline(line) - 5, 260, kFontSize + 6}; }
// The second page's crop box; that page is turned by 90 degrees.
inline const gfx::Rect kTurnedCropBox = gfx::Rect::fromEdges(40, 50, 580, 760);
// On the third page, below the lines: one glyph 0.4 point high.
inline constexpr gfx::Rect kSpeckArea{70, 95, 10, 10};

// Three US Letter pages, each with three lines of Helvetica 12 reading "Line <k> of page <n>" (k, n from 1)
// at kLineX on lineBaseline(k - 1).
core::Bytes threePageBytes();
std::shared_ptr<pdf::Document> threePages();

// The three pages encrypted by qpdf (no user password), refusing commenting and/or copying; nothing when
// qpdf is missing.
std::shared_ptr<pdf::Document> threePagesRestricted(bool commenting, bool copying);

}  // namespace editortest
