#pragma once
// A handwriting-practice face for the dotted glyph pass tests: capitals H, A, L, E, T and I drawn as rows of
// square dots, registered for this process under a name that contains "Dotted". Kept free of GoogleTest.

#include <string>

namespace rastertest {

// The face's PostScript name, after registering it once for this process; the name a replayed run uses.
const std::string& dottedFontName();

}  // namespace rastertest
