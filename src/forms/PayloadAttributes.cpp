/*
 * Looks for a form payload in two information entries and returns the first usable one. Both
 * routes share the same two steps, base64 to JSON and JSON to payload, and a failure in either
 * step yields nothing.
 */
#include "forms/PayloadAttributes.h"

#include <string_view>

#include "forms/FormPayloadJson.h"
#include "platform/core/Base64.h"
#include "platform/pdf/Document.h"

namespace forms::PDFWriting::FendryPackage {
namespace {

constexpr const char* kPayloadAttribute = "RAVAvidirFormB64";
constexpr const char* kSubjectAttribute = "Subject";
constexpr std::string_view kSubjectPrefix = "RAVAVIDIRFORM:";

std::optional<FormPayload> decodeBase64Payload(std::string_view base64) {
  const auto json = core::base64DecodeStrict(base64);
  if (!json) return std::nullopt;
  return decodeFormPayload(*json);
}

}  // namespace

std::optional<FormPayload> payloadFromAttributes(const DocumentAttributes& attributes) {
  if (attributes.empty()) return std::nullopt;
  if (auto stored = attributes.find(kPayloadAttribute); stored != attributes.end()) {
    if (auto payload = decodeBase64Payload(stored->second)) return payload;
  }
  if (auto subject = attributes.find(kSubjectAttribute); subject != attributes.end()) {
    const std::string_view text = subject->second;
    // The prefix must stand at the very start in this exact case. Only the rest is decoded, so a
    // space after the colon already makes it fail. A subject without the prefix is an ordinary one
    // and gives nothing.
    if (text.starts_with(kSubjectPrefix)) return decodeBase64Payload(text.substr(kSubjectPrefix.size()));
  }
  return std::nullopt;
}

std::optional<FormPayload> payloadFromAttributes(const pdf::Document& document) {
  return payloadFromAttributes(document.attributes());
}

}  // namespace forms::PDFWriting::FendryPackage
