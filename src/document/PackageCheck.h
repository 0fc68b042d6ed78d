#pragma once
// Whether written bytes are a PDF other readers can show: MuPDF opens them without repairing anything
// and finds at least one page.

#include "platform/core/Bytes.h"

namespace document {

bool opensCleanlyWithPages(core::ByteView bytes);

}  // namespace document
