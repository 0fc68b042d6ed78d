#pragma once
// Documents that embed one test font, registered for drawing under their own identity.

#include <memory>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/pdf/Document.h"

namespace formstest {

// A one-page document whose form resources hold the font under the descriptor name (say "ABCDEF+Name"),
// with its embedded fonts registered. Keep the font folder alive while its faces are used.
std::shared_ptr<pdf::Document> registeredDocument(const std::string& descriptorName, const core::Bytes& font);
core::Bytes documentBytes(const std::string& descriptorName, const core::Bytes& font);

}  // namespace formstest
