#pragma once
// The page boxes as this layer names them; reading them is engine glue in mupdf/PageBoxes.h.

#include "platform/mupdf/PageBoxes.h"

namespace pdf {

using Box = mupdf::PageBox;

}  // namespace pdf
