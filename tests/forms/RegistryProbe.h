#pragma once
// Read-only views of the process-wide embedded font registry for the tests.

#include <string>
#include <vector>

#include "forms/EmbeddedFontRegistry.h"

namespace formstest {

// Copies of the faces whose files lie in the folder, in registry order.
std::vector<forms::DocumentFont::EmbeddedFace> facesIn(const std::string& folder);
bool isRegisteredFontName(const std::string& name);

}  // namespace formstest
