#include "document/UnsupportedFeatureScan.h"

#include <algorithm>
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

// Calls `matches` with the text from each place where `needle` starts, until it says yes. The needle is
// found by its byte at `rare`, which files hold far less often than its first ("/" starts every name):
// memchr passes over a file many times faster than a substring search.
template <class Matches>
bool anyHit(std::string_view text, std::string_view needle, std::size_t rare, Matches matches) {
  if (text.size() < needle.size()) return false;
  const char* const end = text.data() + text.size();
  for (const char* from = text.data() + rare; from < end;) {
    const auto* hit = static_cast<const char*>(memchr(from, needle[rare], std::size_t(end - from)));
    if (!hit) return false;
    const std::size_t at = std::size_t(hit - rare - text.data());
    if (text.substr(at).starts_with(needle) && matches(at)) return true;
    from = hit + 1;
  }
  return false;
}

// The public-key handler names as files write them: "/Adobe.PubSec" with its name slash, the sub-filters
// "Adobe.PPKMS" and "Adobe.PPKLite" also inside longer names. They share "Adobe.P", so one pass finds them all.
bool namesPublicKeyHandler(std::string_view text) {
  return anyHit(text, "Adobe.P", 0, [text](std::size_t at) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("Adobe.PPKMS") || rest.starts_with("Adobe.PPKLite")) return true;
    return at > 0 && text[at - 1] == '/' && rest.starts_with("Adobe.PubSec");
  });
}

}  // namespace

std::vector<UnsupportedPDFFeature> scanUnsupportedFeatures(core::ByteView bytes) {
  const std::string_view text = core::textView(bytes.first(std::min(bytes.size(), unsupportedFeatureScanLimit)));
  std::vector<UnsupportedPDFFeature> found;
  if (anyHit(text, "/XFA", 1, [](std::size_t) { return true; })) found.push_back(UnsupportedPDFFeature::xfa);
  if (namesPublicKeyHandler(text)) found.push_back(UnsupportedPDFFeature::adobeDRM);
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
