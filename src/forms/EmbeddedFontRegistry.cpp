#include "forms/EmbeddedFontRegistry.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "forms/FontFolder.h"
#include "forms/FontNames.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Hash.h"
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

// Compared with the file written for them: a file that changed or went away since is no longer the same.
bool sameBytes(const RegisteredFontFile& taken, core::ByteView bytes) {
  if (taken.size != bytes.size()) return false;
  std::ifstream file(taken.file, std::ios::binary);
  if (!file) return false;
  constexpr std::size_t kChunk = 64 * 1024;
  char chunk[kChunk];
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t wanted = std::min(kChunk, bytes.size() - at);
    if (!file.read(chunk, std::streamsize(wanted))) return false;
    if (std::memcmp(chunk, bytes.data() + at, wanted) != 0) return false;
    at += wanted;
  }
  return file.peek() == std::ifstream::traits_type::eof();
}

}  // namespace

EmbeddedFontRegistry& registry() {
  static EmbeddedFontRegistry* shared = new EmbeddedFontRegistry;  // never emptied, so never destroyed
  return *shared;
}

std::uint64_t fontFileHash(core::ByteView bytes) { return core::murmurHash64A(bytes); }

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
    if (!sameBytes(taken->second, bytes)) continue;
    if (taken->second.faceIndex) mergeFace(r, owner, name, *taken->second.faceIndex);
    return;
  }

  const auto folder = fontFolder();
  if (!folder) return;
  const std::string file = *folder + "/" + fontFileName(hash, bytes, filesWithHash);
  if (!core::writeFileAtomically(file, bytes)) return;
  const bool registered = registerUnlessNameTaken(file);
  std::optional<EmbeddedFace> face = faceDescriptors(file, name, owner);
  if (!registered && !face) return;

  RegisteredFontFile taken{file, bytes.size(), std::nullopt};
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
