#include "raster/EmbeddedFaceCache.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/pdf/Reader.h"
#include "raster/PageObjectReads.h"

namespace raster::UnhintedCoverage {
namespace {

class FaceCache {
 public:
  std::shared_ptr<const text::FontFace> face(const pdf::Reader& reader, int objectNumber) {
    {
      std::lock_guard lock(mutex_);
      if (Entry* kept = find(reader.id(), objectNumber)) return use(*kept);
    }
    // Read outside the cache's lock: decoding takes the reader's own lock, and other documents need not wait.
    const mupdf::BufferRef program = decodedStream(reader, objectNumber);
    Entry made{reader.id(), objectNumber, program ? text::FontFace::load(program, 0) : nullptr,
               program ? program.get()->len : 0, 0};
    std::lock_guard lock(mutex_);
    // Another render may have made it meanwhile: one face per program is kept.
    if (Entry* kept = find(made.readerId, made.objectNumber)) return use(*kept);
    if (made.bytes > kKeptEmbeddedFaceBytes) return made.face;
    std::size_t bytes = made.bytes;
    for (const Entry& entry : entries_) bytes += entry.bytes;
    while (!entries_.empty() && (entries_.size() >= kKeptEmbeddedFaces || bytes > kKeptEmbeddedFaceBytes)) {
      const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
      bytes -= oldest->bytes;
      entries_.erase(oldest);
    }
    entries_.push_back(std::move(made));
    return use(entries_.back());
  }

 private:
  struct Entry {
    std::uint64_t readerId = 0;
    int objectNumber = 0;
    std::shared_ptr<const text::FontFace> face;  // null for a program that could not be read
    std::size_t bytes = 0;                       // the program's
    std::uint64_t lastUse = 0;
  };

  // Under the lock, as is use.
  Entry* find(std::uint64_t readerId, int objectNumber) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
      return entry.readerId == readerId && entry.objectNumber == objectNumber;
    });
    return found == entries_.end() ? nullptr : &*found;
  }
  std::shared_ptr<const text::FontFace> use(Entry& entry) {
    entry.lastUse = ++uses_;
    return entry.face;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t uses_ = 0;
};

}  // namespace

std::shared_ptr<const text::FontFace> embeddedTrueTypeFace(const pdf::Reader& reader, int objectNumber) {
  // Never destroyed: its faces would otherwise be dropped at exit after the font libraries are gone.
  static FaceCache& cache = *new FaceCache;
  return cache.face(reader, objectNumber);
}

}  // namespace raster::UnhintedCoverage
