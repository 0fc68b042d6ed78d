#pragma once
// The process-wide registry of font files that documents embed: each distinct file is written once into the
// private font folder, made findable by name for this process, and remembered with the names it was asked
// for by and the identities of the documents that carry it. It only grows; nothing is ever unregistered.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"
#include "platform/text/FontFace.h"

namespace forms::DocumentFont {

// One registered font file.
struct EmbeddedFace {
  std::vector<std::string> names;  // non-empty, distinct, in the order first met
  std::string file;                // in the font folder
  text::FaceNames descriptor;      // the file's first face
  std::shared_ptr<const text::FontFace> graphics;  // read from the file when first needed
  int glyphCount = 0;                              // 0 until loaded
  bool loaded = false;
  std::set<core::Uuid> owners;  // documents that contain the face; only grows
};

// A font file taken in: the file written for it (bytes met again are compared with that file, so that only
// equal bytes are ever taken for the same file and no copy stays in memory), and its face when one could
// be read.
struct RegisteredFontFile {
  std::string file;
  std::size_t size = 0;
  std::optional<std::size_t> faceIndex;
};

struct EmbeddedFontRegistry {
  std::mutex registryLock;  // guards everything below
  std::vector<EmbeddedFace> embeddedFaces;  // append-only: an index stays valid for the process
  std::unordered_multimap<std::uint64_t, RegisteredFontFile> registeredFontHashes;  // by the hash of the bytes
  std::set<std::string> registeredFontNames;  // every face's names, and the names of files without a face
};

EmbeddedFontRegistry& registry();

// The hash font files are named after: core::murmurHash64A, so equal bytes give the same name with any
// build and standard library.
std::uint64_t fontFileHash(core::ByteView bytes);

// Takes in one font file found under a name, for a document (owner). Bytes met before only add the name and
// the owner to their face. A file whose PostScript name already finds a font is not made findable by name
// again; its face is still recorded and used through its own file. A file that cannot be written, or neither
// registers nor yields a face, leaves no trace, so the next call tries again. Silent; holds the registry lock
// throughout.
void registerFontData(core::ByteView bytes, const std::string& name, std::optional<core::Uuid> owner);

// The face of a written font file: the name (normalized, then as given) and the PostScript names of the
// file's faces (each as is, then normalized); nothing when the file holds no face or no name is left.
std::optional<EmbeddedFace> faceDescriptors(const std::string& file, const std::string& name,
                                            std::optional<core::Uuid> owner);

}  // namespace forms::DocumentFont
