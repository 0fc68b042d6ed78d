// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Where a page's content places XObjects (pictures and forms), found by a small lexer of its own: only the
// matrix operators, names and "Do" matter, everything else is skipped. Lenient: any text gives a result.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/gfx/Rect.h"

namespace raster {

// Each name ("name", with the name's text) and each operator word, with the numbers read since the last
// call. Strings, arrays, dictionaries and comments are skipped; literal strings nest balanced parentheses.
using ContentTokenHandler = std::function<void(std::string_view word, std::string_view name,
                                               const std::vector<double>& numbers)>;
void scanContentTokens(std::string_view content, const ContentTokenHandler& handler);

// The unit square carried through the current matrix at each "Do" that follows some name, in content order
// (page space).
std::vector<gfx::Rect> imagePlacements(std::string_view content);

}  // namespace raster
