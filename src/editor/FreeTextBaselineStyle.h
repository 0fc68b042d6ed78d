#pragma once
// Where a text box's first baseline sits, for snapping it: the fraction its painted text shows, else one line
// of its face centred, with the face's ascender and descender at the box's size (the system font's when the
// face resolves to nothing).

#include "editor/FreeTextEditStyle.h"
#include "editor/FreeTextSnapping.h"

namespace editor {

FreeTextEditorMetrics::BaselineStyle freeTextBaselineStyle(const FreeTextEditStyle& style);

}  // namespace editor
