/*
 * Produces the bytes of a new file in up to three steps: a working copy, recognised text layers,
 * and a write that applies the passwords. Exports first render the names into a printable PDF,
 * then send that through the same steps.
 */
#include "document/DocumentWriting.h"

#include <memory>

#include "document/AnnotationBurnIn.h"
#include "document/PrintableCopy.h"
#include "document/RecognisedTextLayer.h"
#include "platform/pdf/Document.h"

namespace document::PDFWriting {

namespace {

// An absent option, or one holding something other than a bool, counts as off; checking the type
// first keeps std::get from throwing.
bool flag(const WriteOptions& options, WriteOption option) {
  const auto found = options.find(option);
  return found != options.end() && std::holds_alternative<bool>(found->second) && std::get<bool>(found->second);
}

std::string text(const WriteOptions& options, WriteOption option) {
  const auto found = options.find(option);
  return found != options.end() && std::holds_alternative<std::string>(found->second) ? std::get<std::string>(found->second)
                                                                                        : std::string();
}

pdf::WriteOptions passwords(const WriteOptions& options) {
  return {text(options, WriteOption::userPassword), text(options, WriteOption::ownerPassword)};
}

}  // namespace

std::shared_ptr<pdf::Document> writableCopy(pdf::Document& document, const WriteOptions& options) {
  // The changes are made on a copy, never on the document the user has open.
  const bool burnIn = flag(options, WriteOption::burnInAnnotations);
  // No password is passed to open, so without burning in the bytes are written decrypted first.
  return pdf::Document::open(burnIn ? burnInAnnotations(document) : document.writeDecrypted());
}

core::Bytes writeWithPasswords(const pdf::Document& copy, const WriteOptions& options) {
  return copy.write(passwords(options));
}

core::Bytes writeDocument(pdf::Document& document, const WriteOptions& options) {
  const bool burnIn = flag(options, WriteOption::burnInAnnotations);
  const bool recognise = flag(options, WriteOption::saveTextFromOCR);
  // With neither change asked for, nothing is altered, so the document is written directly without
  // a copy.
  if (!burnIn && !recognise) return writeWithPasswords(document, options);
  const std::shared_ptr<pdf::Document> copy = writableCopy(document, options);
  // Burning in has already happened inside writableCopy, so the text layers go onto the resulting
  // pages.
  if (recognise) addRecognisedTextLayers(*copy);
  return writeWithPasswords(*copy, options);
}

core::Bytes exportDocument(pdf::Document& document, std::span<const forms::NameDrawOp> ops, const Options& options) {
  const core::Bytes printable = renderWithNameOps(document, ops);
  // Reopened because writeDocument takes a document, not bytes.
  const std::shared_ptr<pdf::Document> copy = pdf::Document::open(printable);
  return writeDocument(*copy, writeOptions(options));
}

}  // namespace document::PDFWriting
