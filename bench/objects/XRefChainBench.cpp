// Reading the cross-reference chain of a large generated file: one section listing every object and
// three incremental updates that each rewrite a tenth of them, as classic tables or as compressed
// cross-reference streams. The time per object should stay flat as the object count doubles.
#include <benchmark/benchmark.h>
#include "../ReusedHeapMain.h"

#include <string>

#include "objects/XRefSections.h"
#include "platform/core/Zlib.h"

namespace {

constexpr int kUpdates = 3;

// Left-pads with zeros, so padded(9, 10) gives 0000000009. The value must be non-negative and have
// at most width digits, since the subtraction is unsigned and would wrap round otherwise.
std::string padded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

// Writes the highest byte first: 300 in a width of 4 becomes 00 00 01 2C. Bits above the width are
// dropped.
void appendBigEndian(std::string& out, std::int64_t value, int width) {
  for (int k = width - 1; k >= 0; --k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// Objects numbered first .. first + count - 1 at their offsets, followed by one section listing them.
class Generator {
 public:
  explicit Generator(bool streams) : streams_(streams) { text_ = "%PDF-1.7\n"; }

  // Returns where the section itself starts, not its objects: the caller hands this to the next
  // section as previous, or to finish for the last one. Without a previous the section gets no
  // /Prev and ends the chain.
  std::int64_t section(std::int64_t first, std::int64_t count, std::int64_t size, std::optional<std::int64_t> previous) {
    std::vector<std::int64_t> offsets;
    offsets.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
      // Taken before the object is appended, so it is the position of the object's first byte.
      offsets.push_back(static_cast<std::int64_t>(text_.size()));
      text_ += std::to_string(first + k) + " 0 obj\nnull\nendobj\n";
    }
    std::string trailer = "/Size " + std::to_string(size) + " /Root 1 0 R";
    if (previous) trailer += " /Prev " + std::to_string(*previous);
    const auto offset = static_cast<std::int64_t>(text_.size());
    if (!streams_) {
      text_ += "xref\n" + std::to_string(first) + " " + std::to_string(count) + "\n";
      // Ten digits and the ten characters after them make the fixed 20-byte entry of a classic
      // table, the two-byte line end included.
      for (std::int64_t place : offsets) text_ += padded(place, 10) + " 00000 n\r\n";
      text_ += "trailer\n<< " + trailer + " >>\n";
      return offset;
    }
    std::string rows;
    rows.reserve(offsets.size() * 6);
    for (std::int64_t place : offsets) {
      // Type 1 (an object in use), a four-byte offset and generation 0: six bytes a row, which
      // must match /W [1 4 1] below.
      appendBigEndian(rows, 1, 1);
      appendBigEndian(rows, place, 4);
      appendBigEndian(rows, 0, 1);
    }
    const auto packed = core::deflate(core::bytesOf(rows), std::size_t{1} << 30);
    text_ += std::to_string(size) + " 0 obj\n<< /Type /XRef /W [1 4 1] /Index [" + std::to_string(first) + " " +
             std::to_string(count) + "] /Filter /FlateDecode " + trailer + " /Length " + std::to_string(packed->size()) +
             " >>\nstream\n" + std::string(packed->begin(), packed->end()) + "\nendstream\nendobj\n";
    return offset;
  }

  core::Bytes finish(std::int64_t startxref) {
    text_ += "startxref\n" + std::to_string(startxref) + "\n%%EOF\n";
    return core::bytesOf(text_);
  }

 private:
  bool streams_;
  // The file so far, header included, so its size is always the offset of whatever comes next.
  std::string text_;
};

core::Bytes generatedFile(std::int64_t objects, bool streams) {
  Generator generator(streams);
  std::int64_t size = objects + kUpdates + 2;
  std::int64_t offset = generator.section(1, objects, size, std::nullopt);
  // The updates rewrite neighbouring ranges that do not overlap: with 250,000 objects 1 to 25,000,
  // then 25,001 to 50,000, then 50,001 to 75,000. The chain thus lists 325,000 entries in four
  // sections.
  for (int update = 0; update < kUpdates; ++update)
    offset = generator.section(1 + update * (objects / 10), objects / 10, size, offset);
  // The newest section is the entry point, from which /Prev leads back to the full one.
  return generator.finish(offset);
}

void readChain(benchmark::State& state, bool streams) {
  const std::int64_t objects = state.range(0);
  // Made before the loop, so generating and compressing stay out of the timing.
  const core::Bytes file = generatedFile(objects, streams);
  for (auto _ : state) {
    const objects::SectionChain chain = objects::readSectionChain(file);
    benchmark::DoNotOptimize(chain.entries.size());
  }
  state.SetComplexityN(objects);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  // The rate is objects times iterations over the measured time; inverted, it is the time per
  // object in seconds.
  state.counters["ns_per_object"] =
      benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ClassicTables(benchmark::State& state) {
  readChain(state, false);
}
void BM_CrossReferenceStreams(benchmark::State& state) {
  readChain(state, true);
}

BENCHMARK(BM_ClassicTables)->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CrossReferenceStreams)->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnReusedHeap(argc, argv); }
