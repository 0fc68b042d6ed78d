#pragma once
// The visible PDF of a fallback package: every page of the user's original bytes redrawn with the filled
// names painted on top, without annotations, so that any reader shows the filled form.
//
// Runs on the save thread from a reader copy of the bytes; it touches nothing of the open document.

#include <span>

#include "document/PDFWritingInfo.h"
#include "forms/NameDrawOp.h"
#include "platform/core/Bytes.h"

namespace pdf {
class Reader;
}

namespace document::PDFWriting {

// Pages 0 ... pageCount - 1 of the reader (those it does not have are left out), each keeping its own
// content, boxes and /Rotate. The information comes from `source` (documentInformation). Throws
// UserError(unwritable) when no page could be written.
core::Bytes renderVisiblePDF(int pageCount, const SourceMap& source, std::span<const forms::NameDrawOp> ops,
                             const pdf::Reader& reader);

}  // namespace document::PDFWriting
