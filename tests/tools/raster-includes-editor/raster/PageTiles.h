#pragma once
// Fixture of the include-order check: a raster header that reaches up into the editor.

#include "document/PDFFileDocument.h"
#include "editor/PageEditor.h"
#include "platform/gfx/Rect.h"
