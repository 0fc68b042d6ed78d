#include "document/UnsupportedFeatureScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace document {

std::string_view rawValue(UnsupportedPDFFeature feature) {
  switch (feature) {
    case UnsupportedPDFFeature::xfa: return "xfa";
    case UnsupportedPDFFeature::adobeDRM: return "adobeDRM";
  }
  return {};
}

std::optional<UnsupportedPDFFeature> unsupportedFeatureFromRawValue(std::string_view raw) {
  for (auto feature : {UnsupportedPDFFeature::xfa, UnsupportedPDFFeature::adobeDRM}) {
    if (raw == rawValue(feature)) return feature;
  }
  return std::nullopt;
}

namespace {

// glibc's memmem: every PDF is full of "/", which makes a search that looks for the first byte and then
// compares stop at nearly every name.
bool contains(std::string_view text, std::string_view needle) {
  return memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

}  // namespace

std::vector<UnsupportedPDFFeature> scanUnsupportedFeatures(core::ByteView bytes) {
  const std::string_view text = core::textView(bytes.first(std::min(bytes.size(), unsupportedFeatureScanLimit)));
  std::vector<UnsupportedPDFFeature> found;
  if (text.empty()) return found;
  if (contains(text, "/XFA")) found.push_back(UnsupportedPDFFeature::xfa);
  // The handler names as files write them: the first with its name slash, the other two as sub-filters that
  // are also found inside longer names.
  constexpr std::array<std::string_view, 3> drmNames{"/Adobe.PubSec", "Adobe.PPKMS", "Adobe.PPKLite"};
  if (std::any_of(drmNames.begin(), drmNames.end(), [&](std::string_view name) { return contains(text, name); })) {
    found.push_back(UnsupportedPDFFeature::adobeDRM);
  }
  return found;
}

std::vector<UnsupportedPDFFeature> scanUnsupportedFeaturesAtPath(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  core::Bytes head(unsupportedFeatureScanLimit);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return scanUnsupportedFeatures(head);
}

}  // namespace document
