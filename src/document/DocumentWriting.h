#pragma once
// Writes a PDF the way the application shell saves exports and extracted pages: the write options decide
// whether annotations are burnt in, whether scanned pages get a recognised text layer and whether the file
// is encrypted. Main thread (live document).

#include <memory>
#include <span>

#include "document/PDFWritingOptions.h"
#include "forms/NameDrawOp.h"
#include "platform/core/Bytes.h"

namespace pdf {
class Document;
}

namespace document::PDFWriting {

// The document as a new file with the options applied; the document itself is not changed. With a password
// the file is encrypted with AES-128 (revision 4), every permission granted, with a 1.6 header at least.
core::Bytes writeDocument(pdf::Document& document, const WriteOptions& options);

// writeDocument in two steps, for callers that recognise text on workers between them: the copy the text
// layers go into (annotations burnt in when asked), and the copy written with the passwords of the options.
std::shared_ptr<pdf::Document> writableCopy(pdf::Document& document, const WriteOptions& options);
core::Bytes writeWithPasswords(const pdf::Document& copy, const WriteOptions& options);

// An export: the printable copy of the document with its names, written with the export choices.
core::Bytes exportDocument(pdf::Document& document, std::span<const forms::NameDrawOp> ops, const Options& options);

}  // namespace document::PDFWriting
