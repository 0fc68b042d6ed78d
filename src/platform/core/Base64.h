#pragma once
// Strict base64 (standard alphabet, '=' padding): anything else, line breaks included, fails.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Bytes.h"

namespace core {

std::string base64Encode(ByteView bytes);
std::optional<Bytes> base64DecodeStrict(std::string_view text);

}  // namespace core
