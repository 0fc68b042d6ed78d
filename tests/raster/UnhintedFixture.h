#pragma once
// The page the unhinted glyph pass is tried on: black text of an embedded TrueType face (squares and
// triangles) beside what the pass must leave alone. Crop box 300 x 200 points; each line of text:
//   y 170: "ABAB" from x 30 over an underline (30, 168.5, 40 x 0.6);
//   y 140: "ABBA" from x 30 over a rule 1 point under the line (30, 138.5, 60 x 0.5);
//   y 140: "ABAB" from x 160 on a grey box (150, 130, 100 x 30);
//   y 100: black "AB" from x 137 beside a black box (150, 85, 100 x 30) with white "ABAB" on it;
//   y 100: invisible (3 Tr) "ABAB" from x 32 on a light grey box (30, 95, 60 x 20);
//   y 60: "A", curly quote, "B", en dash, "A", curly quote from x 30, WinAnsi codes 0x93, 0x96, 0x94;
//   y 30: "AB" from x 30, then "Hi" in Helvetica (no embedded face) from x 44.5.
// All at 12 points. The font's quotes and dash are found by MuPDF through their WinAnsi names only.

#include <string>

namespace rastertest {

std::string unhintedFixturePdf();
inline constexpr int kUnhintedFixtureStamps = 4 + 4 + 4 + 2 + 3 + 2;  // the black A and B glyphs

}  // namespace rastertest
