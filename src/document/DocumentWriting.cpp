#include "document/DocumentWriting.h"

#include <memory>

#include "document/AnnotationBurnIn.h"
#include "document/PrintableCopy.h"
#include "document/RecognisedTextLayer.h"
#include "platform/pdf/Document.h"

namespace document::PDFWriting {

namespace {

bool flag(const WriteOptions& options, WriteOption option) {
  const auto found = options.find(option);
  return found != options.end() && std::holds_alternative<bool>(found->second) && std::get<bool>(found->second);
}

std::string text(const WriteOptions& options, WriteOption option) {
  const auto found = options.find(option);
  return found != options.end() && std::holds_alternative<std::string>(found->second) ? std::get<std::string>(found->second)
                                                                                        : std::string();
}

}  // namespace

core::Bytes writeDocument(pdf::Document& document, const WriteOptions& options) {
  const pdf::WriteOptions encryption{text(options, WriteOption::userPassword), text(options, WriteOption::ownerPassword)};
  const bool burnIn = flag(options, WriteOption::burnInAnnotations);
  const bool recognise = flag(options, WriteOption::saveTextFromOCR);
  if (!burnIn && !recognise) return document.write(encryption);

  // The changes are made on a copy, never on the document the user has open.
  const core::Bytes base = burnIn ? burnInAnnotations(document) : document.writeDecrypted();
  const std::shared_ptr<pdf::Document> copy = pdf::Document::open(base);
  if (recognise) addRecognisedTextLayers(*copy);
  return copy->write(encryption);
}

core::Bytes exportDocument(pdf::Document& document, std::span<const forms::NameDrawOp> ops, const Options& options) {
  const core::Bytes printable = renderWithNameOps(document, ops);
  const std::shared_ptr<pdf::Document> copy = pdf::Document::open(printable);
  return writeDocument(*copy, writeOptions(options));
}

}  // namespace document::PDFWriting
