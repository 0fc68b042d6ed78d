// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The faces made from documents' embedded font programs, kept from one render to the next: every render of
// a page would otherwise decode and parse the same programs again. A face is keyed by the reader's id and
// the program's object number (a reader's document never changes); the most recently used few are kept,
// whichever documents they come from. Any thread may ask; a face is immutable once made.

#include <cstdint>
#include <memory>

#include "platform/text/FontFace.h"

namespace pdf {
class Reader;
}

namespace raster::UnhintedCoverage {

// Faces kept at most, and bytes of their programs.
inline constexpr std::size_t kKeptEmbeddedFaces = 32;
inline constexpr std::size_t kKeptEmbeddedFaceBytes = 32 << 20;

// The face of the TrueType program in stream `objectNumber` of the reader's document; null when the stream
// cannot be decoded or the program read (a failure is kept too: a broken program is not read again).
std::shared_ptr<const text::FontFace> embeddedTrueTypeFace(const pdf::Reader& reader, int objectNumber);

}  // namespace raster::UnhintedCoverage
