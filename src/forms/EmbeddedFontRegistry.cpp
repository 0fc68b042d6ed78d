#include "forms/EmbeddedFontRegistry.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "forms/FontFolder.h"
#include "forms/FontNames.h"
#include "platform/text/FontService.h"

namespace forms::DocumentFont {
namespace {

constexpr double kProbeSize = 12;

void appendDistinct(std::vector<std::string>& names, std::string name) {
  if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

// The names a file was found under: normalized, then as given; never empty strings.
std::vector<std::string> givenNames(const std::string& name) {
  std::vector<std::string> names;
  appendDistinct(names, normalizedFontName(name));
  appendDistinct(names, name);
  return names;
}

// A face met again under another name or in another document. Registry lock held.
void mergeFace(EmbeddedFontRegistry& r, std::optional<core::Uuid> owner, const std::string& name, std::size_t index) {
  EmbeddedFace& face = r.embeddedFaces[index];
  if (owner) face.owners.insert(*owner);
  for (const std::string& alias : givenNames(name)) {
    appendDistinct(face.names, alias);
    r.registeredFontNames.insert(alias);
  }
}

// Makes the file's faces findable by name for this process, unless one of their PostScript names already
// finds a font: like the platform font managers, which refuse a duplicate name, so that a subset embedded
// in one document never stands in for an installed font, or another document's face, in every lookup.
bool registerUnlessNameTaken(const std::string& file) {
  for (const text::FaceNames& face : text::FontService::facesInFile(file)) {
    if (!face.postScriptName.empty() && text::FontService::fontNamed(face.postScriptName, kProbeSize)) return false;
  }
  return text::FontService::registerFontFile(file);
}

bool sameBytes(const core::Bytes& a, core::ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

}  // namespace

EmbeddedFontRegistry& registry() {
  static EmbeddedFontRegistry* shared = new EmbeddedFontRegistry;  // never emptied, so never destroyed
  return *shared;
}

std::uint64_t fontFileHash(core::ByteView bytes) {
  static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
  return std::hash<std::string_view>{}(core::textView(bytes));
}

std::optional<EmbeddedFace> faceDescriptors(const std::string& file, const std::string& name,
                                            std::optional<core::Uuid> owner) {
  const std::vector<text::FaceNames> faces = text::FontService::facesInFile(file);
  if (faces.empty()) return std::nullopt;
  EmbeddedFace face;
  face.names = givenNames(name);
  for (const text::FaceNames& described : faces) {
    if (described.postScriptName.empty()) continue;
    appendDistinct(face.names, described.postScriptName);
    appendDistinct(face.names, normalizedFontName(described.postScriptName));
  }
  if (face.names.empty()) return std::nullopt;
  face.file = file;
  face.descriptor = faces.front();
  if (owner) face.owners.insert(*owner);
  return face;
}

void registerFontData(core::ByteView bytes, const std::string& name, std::optional<core::Uuid> owner) {
  EmbeddedFontRegistry& r = registry();
  std::lock_guard lock(r.registryLock);
  const std::uint64_t hash = fontFileHash(bytes);

  // A hash names a file only together with its bytes: a different file with the same hash is a new file.
  int filesWithHash = 0;
  const auto [first, last] = r.registeredFontHashes.equal_range(hash);
  for (auto taken = first; taken != last; ++taken, ++filesWithHash) {
    if (!sameBytes(*taken->second.bytes, bytes)) continue;
    if (taken->second.faceIndex) mergeFace(r, owner, name, *taken->second.faceIndex);
    return;
  }

  const auto folder = fontFolder();
  if (!folder) return;
  const std::string file = *folder + "/" + fontFileName(hash, bytes, filesWithHash);
  if (!writeFileAtomically(file, bytes)) return;
  const bool registered = registerUnlessNameTaken(file);
  std::optional<EmbeddedFace> face = faceDescriptors(file, name, owner);
  if (!registered && !face) return;

  RegisteredFontFile taken{std::make_shared<const core::Bytes>(bytes.begin(), bytes.end()), std::nullopt};
  if (!face) {
    // Registered, but without a readable face: lookups by name may still find it.
    const std::vector<std::string> names = givenNames(name);
    r.registeredFontNames.insert(names.begin(), names.end());
  } else {
    r.registeredFontNames.insert(face->names.begin(), face->names.end());
    taken.faceIndex = r.embeddedFaces.size();
    r.embeddedFaces.push_back(std::move(*face));
  }
  r.registeredFontHashes.emplace(hash, std::move(taken));
}

}  // namespace forms::DocumentFont
