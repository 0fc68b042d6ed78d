#pragma once
// New text boxes of a save: a font, an appearance and a FreeText annotation each, referenced from the
// page's /Annots.

#include <vector>

#include "document/OriginalFormSave.h"
#include "document/SaveState.h"

namespace document {

void writeFreeTexts(SaveState& state, const std::vector<OriginalFormSave::FreeText>& freeTexts);

}  // namespace document
