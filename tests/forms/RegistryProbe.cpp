/*
 * Reads the shared font registry under its lock and hands out copies, so results stay valid after
 * the lock is released.
 */
#include "RegistryProbe.h"

#include <mutex>

namespace formstest {

std::vector<forms::DocumentFont::EmbeddedFace> facesIn(const std::string& folder) {
  auto& registry = forms::DocumentFont::registry();
  std::lock_guard lock(registry.registryLock);
  std::vector<forms::DocumentFont::EmbeddedFace> faces;
  for (const auto& face : registry.embeddedFaces) {
    // The added slash keeps folder "/tmp/a" from matching a file in "/tmp/ab".
    if (face.file.starts_with(folder + "/")) faces.push_back(face);
  }
  return faces;
}

bool isRegisteredFontName(const std::string& name) {
  auto& registry = forms::DocumentFont::registry();
  std::lock_guard lock(registry.registryLock);
  return registry.registeredFontNames.contains(name);
}

}  // namespace formstest
