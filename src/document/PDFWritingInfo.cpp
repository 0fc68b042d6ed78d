/*
 * Gathers the information entries for newly made PDFs and stamps the producer on an open document.
 * printableSource gives its result in the shape documentInformation takes as input.
 */
#include "document/PDFWritingInfo.h"

#include "platform/gfx/PdfBuilder.h"
#include "platform/pdf/Document.h"

namespace document::PDFWriting {

namespace {

constexpr const char* kFormPayloadKey = "RAVAvidirFormB64";

}  // namespace

std::map<std::string, std::string> documentInformation(const SourceMap& source) {
  std::map<std::string, std::string> info{{"Creator", gfx::PdfBuilder::kProductName},
                                          {"Producer", gfx::PdfBuilder::kProductName}};
  for (const char* key : {"Title", "Subject", "Keywords"})
    if (auto found = source.find(key); found != source.end() && !found->second.empty()) info[key] = found->second;
  // Copied without an emptiness test, unlike the three keys above, so presence in the source alone
  // decides presence in the result.
  if (auto found = source.find(kFormPayloadKey); found != source.end()) info[kFormPayloadKey] = found->second;
  return info;
}

SourceMap printableSource(const pdf::Document& document) {
  const auto attributes = document.attributes();
  if (auto title = attributes.find("Title"); title != attributes.end() && !title->second.empty())
    return {{"Title", title->second}};
  return {};
}

void setProducer(pdf::Document& document) {
  // The whole map is read, changed in one entry and set again, so the other entries go back
  // unchanged.
  auto attributes = document.attributes();
  attributes["Producer"] = gfx::PdfBuilder::kProductName;
  document.setAttributes(attributes);
}

}  // namespace document::PDFWriting
