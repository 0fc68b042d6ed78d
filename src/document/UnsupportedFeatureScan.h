#pragma once
// Features a PDF can depend on that this program cannot honour (XFA forms, public-key security handlers).
// The file is not parsed for them: its first bytes are searched for the names these features leave behind,
// and what is found is listed for the inspector.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bytes.h"

namespace document {

enum class UnsupportedPDFFeature { xfa, adobeDRM };

// "xfa" and "adobeDRM": stable names, also the feature's identity.
std::string_view rawValue(UnsupportedPDFFeature feature);
std::optional<UnsupportedPDFFeature> unsupportedFeatureFromRawValue(std::string_view raw);

// Only this many bytes from the start of a file are searched (a decimal limit, not 2 MiB).
inline constexpr std::size_t unsupportedFeatureScanLimit = 2'000'000;

// Each feature at most once, xfa before adobeDRM. Never fails.
std::vector<UnsupportedPDFFeature> scanUnsupportedFeatures(core::ByteView bytes);
// The same for the start of a file; an empty path or a file that cannot be read gives an empty list.
std::vector<UnsupportedPDFFeature> scanUnsupportedFeaturesAtPath(const std::string& path);

}  // namespace document
