#include "platform/core/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace core {
namespace {

constexpr std::size_t kFirstOutputStep = 64 * 1024;
constexpr int kMaxWindowBits = 15;

// zlib counts in `uInt`; larger spans are handed over in pieces.
uInt clampToUInt(std::size_t n) {
  return static_cast<uInt>(std::min<std::size_t>(n, UINT_MAX));
}

// A zlib header: compression method 8 (deflate), a window of at most 32 KB, and a check value that makes
// the first two bytes, read big-endian, a multiple of 31.
bool looksZlibWrapped(ByteView data) {
  if (data.size() < 2) return false;
  const unsigned cmf = data[0];
  const unsigned flg = data[1];
  return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

enum class Outcome { ended, truncated, overCap, failed };

// Runs `step` (one inflate or deflate call, told whether all input has been handed over) until the stream
// ends. The output grows from `firstStep` geometrically, so large results cost few copies, but never past
// `maxOutput`; at the cap a one-byte probe tells a stream that ends exactly there from one that would go on.
template <typename Step>
Outcome run(z_stream& stream, ByteView input, std::size_t maxOutput, std::size_t firstStep, Bytes& output,
            Step step) {
  std::size_t produced = 0;
  std::size_t fed = 0;
  std::uint8_t probe = 0;
  for (;;) {
    const bool atCap = produced == maxOutput;
    if (!atCap && produced == output.size()) {
      const std::size_t growth = std::max({firstStep, output.size(), std::size_t{1}});
      // reserve() first: resize() alone may take up to twice the size, past the cap.
      const std::size_t size = output.size() + std::min(growth, maxOutput - output.size());
      output.reserve(size);
      output.resize(size);
    }
    if (stream.avail_in == 0 && fed < input.size()) {
      const uInt piece = clampToUInt(input.size() - fed);
      stream.next_in = const_cast<Bytef*>(input.data() + fed);
      stream.avail_in = piece;
      fed += piece;
    }
    stream.next_out = atCap ? &probe : output.data() + produced;
    stream.avail_out = atCap ? 1 : clampToUInt(output.size() - produced);
    const uInt room = stream.avail_out;
    const bool allInput = fed == input.size();

    const int status = step(stream, allInput);
    if (atCap && stream.avail_out == 0) return Outcome::overCap;
    if (!atCap) produced += room - stream.avail_out;

    if (status == Z_STREAM_END) {
      output.resize(produced);
      return Outcome::ended;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return Outcome::failed;
    // Every byte handed over, room left, and still no end: the stream stops early.
    if (allInput && stream.avail_in == 0 && stream.avail_out != 0) {
      output.resize(produced);
      return Outcome::truncated;
    }
  }
}

class Inflater {
 public:
  explicit Inflater(int windowBits) { ok_ = inflateInit2(&stream_, windowBits) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

class Deflater {
 public:
  Deflater(int level, int windowBits) {
    ok_ = deflateInit2(&stream_, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::optional<Bytes> inflate(ByteView data, std::size_t maxOutput, InflateForm form, bool allowTruncated) {
  const bool wrapped =
      form == InflateForm::zlibWrapped || (form == InflateForm::automatic && looksZlibWrapped(data));
  Inflater inflater(wrapped ? kMaxWindowBits : -kMaxWindowBits);
  if (!inflater.ok()) return std::nullopt;
  Bytes output;
  // Bytes after the end of the stream are ignored: PDF streams often carry a line break there.
  const Outcome outcome = run(inflater.stream(), data, maxOutput, kFirstOutputStep, output,
                              [](z_stream& stream, bool) { return ::inflate(&stream, Z_NO_FLUSH); });
  if (outcome == Outcome::ended || (outcome == Outcome::truncated && allowTruncated)) return output;
  return std::nullopt;
}

std::optional<Bytes> deflate(ByteView data, std::size_t maxOutput, InflateForm form, int level) {
  Deflater deflater(level, form == InflateForm::raw ? -kMaxWindowBits : kMaxWindowBits);
  if (!deflater.ok()) return std::nullopt;
  // deflateBound covers the whole result, so one step of that size is enough.
  const std::size_t bound = deflateBound(&deflater.stream(), data.size());
  Bytes output;
  const auto step = [](z_stream& stream, bool allInput) {
    return ::deflate(&stream, allInput ? Z_FINISH : Z_NO_FLUSH);
  };
  const Outcome outcome = run(deflater.stream(), data, maxOutput, bound, output, step);
  if (outcome == Outcome::ended) return output;
  return std::nullopt;
}

}  // namespace core
