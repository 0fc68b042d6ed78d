/*
 * Turns a stream's stored bytes into its content in two steps: inflate when the dictionary names
 * Flate, then undo PNG row prediction when a predictor of 10 or more is set. Inflating tries raw
 * deflate and then the zlib format, each with an output buffer that doubles until the data fits,
 * the data proves bad or the limit is passed. An empty optional means failure, while empty data is
 * a valid result.
 */
#include "objects/StreamDecoding.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "objects/Dictionary.h"
#include "platform/core/InputLimits.h"

namespace objects {
namespace {

constexpr std::int32_t kInflateTooSmall = -2;
constexpr std::int32_t kInflateFailed = -1;

// A search of the raw bytes, so the name counts wherever it stands in the dictionary, also inside
// a filter array.
bool containsFlateDecode(ByteView dictionary) {
  static constexpr std::string_view kName = "/FlateDecode";
  return latin1View(dictionary).find(kName) != std::string_view::npos;
}

// Picks the neighbour (a left, b above, c above left) nearest to a + b - c; ties go to a, then b.
// For a = 10, b = 20, c = 15 the estimate is 15, so c wins.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

}  // namespace

std::optional<Bytes> decodeStream(ByteView stream, ByteView dictionary, std::optional<std::int64_t> defaultColumns) {
  Bytes bytes;
  if (containsFlateDecode(dictionary)) {
    auto inflated = inflateStream(stream, core::limits::kInflateOutputLimit);
    if (!inflated) return std::nullopt;
    bytes = std::move(*inflated);
  } else {
    bytes.assign(stream.begin(), stream.end());
  }
  const std::int64_t predictor = decodeParameter("Predictor", dictionary).value_or(1);
  // Without a predictor the default of 1 ends here, as does the TIFF predictor 2, whose rows are
  // returned still predicted.
  if (predictor < 10) return bytes;
  const std::int64_t columns = decodeParameter("Columns", dictionary).value_or(defaultColumns.value_or(1));
  return undoPNGPredictor(bytes, columns, predictor);
}

std::optional<std::int64_t> decodeParameter(std::string_view key, ByteView dictionary) {
  if (const auto direct = integerValue(key, dictionary)) return direct;
  const auto parameters = dictionaryValue("DecodeParms", dictionary);
  if (!parameters) return std::nullopt;
  return integerValue(key, *parameters);
}

std::optional<Bytes> inflateStream(ByteView data, std::int64_t outputLimit) {
  if (data.empty()) return Bytes{};
  // Negative window bits tell zlib to expect no header or checksum; the 15 below expects the zlib
  // wrapper.
  if (auto raw = inflateGrowing(data, -15, outputLimit)) return raw;
  return inflateGrowing(data, 15, outputLimit);
}

std::optional<Bytes> inflateGrowing(ByteView data, int windowBits, std::int64_t outputLimit) {
  // Ten input bytes start with a 64-byte buffer, then 128, 256 and so on. Each attempt inflates
  // from the beginning again, and a size above the limit is never tried.
  std::int64_t size = 4 * std::max<std::int64_t>(static_cast<std::int64_t>(data.size()), 16);
  while (size <= outputLimit) {
    auto outcome = inflateIntoBuffer(data, size, windowBits);
    if (auto* bytes = std::get_if<Bytes>(&outcome)) return std::move(*bytes);
    if (std::holds_alternative<InflateFailed>(outcome)) return std::nullopt;
    size *= 2;
  }
  return std::nullopt;
}

InflateOutcome inflateIntoBuffer(ByteView data, std::int64_t bufferSize, int windowBits) {
  constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
  // The lengths are cast to 32 bits for zlib_inflate_once, so larger ones must be refused before
  // that.
  if (bufferSize < 0 || bufferSize > kMax32 || static_cast<std::int64_t>(data.size()) > kMax32)
    return InflateFailed{};
  Bytes buffer(static_cast<std::size_t>(bufferSize), 0);
  const std::int32_t produced =
      zlib_inflate_once(data.data(), static_cast<std::int32_t>(data.size()), buffer.data(),
                        static_cast<std::int32_t>(bufferSize), windowBits);
  if (produced >= 0) {
    buffer.resize(static_cast<std::size_t>(produced));
    return buffer;
  }
  if (produced == kInflateTooSmall) return BufferTooSmall{};
  return InflateFailed{};
}

std::int32_t zlib_inflate_once(const std::uint8_t* input, std::int32_t inputLength, std::uint8_t* output,
                               std::int32_t outputCapacity, std::int32_t windowBits) {
  if (inputLength < 0 || outputCapacity < 0 || !input || !output) return kInflateFailed;
  z_stream stream;
  // Zeroed allocator fields make zlib use its own default allocation functions.
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, windowBits) != Z_OK) return kInflateFailed;
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = static_cast<uInt>(inputLength);
  stream.next_out = output;
  stream.avail_out = static_cast<uInt>(outputCapacity);
  const int result = inflate(&stream, Z_FINISH);
  const auto produced = static_cast<std::int32_t>(stream.total_out);
  // Z_BUF_ERROR also means the input ended before the end marker. Only a full output buffer is "too
  // small"; a larger one would not help truncated data, so it fails at once instead of retrying up to
  // the limit with the same result.
  const bool outputFull = stream.avail_out == 0;
  // Runs on every path after a successful inflateInit2, before the result is judged, so zlib's
  // internal state is always freed.
  inflateEnd(&stream);
  if (result == Z_STREAM_END) return produced;
  if (result == Z_BUF_ERROR && outputFull) return kInflateTooSmall;
  return kInflateFailed;
}

// Each row is one tag byte and then the pixels: with 3 columns, 12 bytes are 3 rows of 4 and give
// 9 bytes. Data that does not divide into whole rows gives nothing.
std::optional<Bytes> undoPNGPredictor(ByteView data, std::int64_t columns, std::int64_t predictor) {
  if (predictor < 10 || columns < 1) return Bytes(data.begin(), data.end());
  const auto count = static_cast<std::int64_t>(data.size());
  if (count == 0) return Bytes{};
  // A row longer than the data cannot divide it; checking this first keeps columns + 1 from overflowing.
  if (columns >= count) return std::nullopt;
  const std::int64_t rowLength = columns + 1;
  if (count % rowLength != 0) return std::nullopt;
  const std::int64_t rows = count / rowLength;
  const auto width = static_cast<std::size_t>(columns);
  Bytes output(static_cast<std::size_t>(rows) * width);
  // Stands in for the row above the first one, which PNG defines as zeros.
  const Bytes zeroRow(width, 0);
  const std::uint8_t* previous = zeroRow.data();
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::uint8_t* encoded = data.data() + row * rowLength;
    // Only predictor 15 reads the filter from each row's tag. The others fix it for all rows, so
    // 12 means filter 2 (up), and the tag is skipped unread.
    const std::int64_t filter = predictor == 15 ? encoded[0] : predictor - 10;
    ++encoded;
    std::uint8_t* decoded = output.data() + static_cast<std::size_t>(row) * width;
    for (std::size_t i = 0; i < width; ++i) {
      const int x = encoded[i];
      // The neighbours are decoded bytes, not encoded ones, so rows and bytes must be worked
      // through in order.
      const int a = i > 0 ? decoded[i - 1] : 0;
      const int b = previous[i];
      const int c = i > 0 ? previous[i - 1] : 0;
      int value;
      switch (filter) {
        case 0: value = x; break;
        case 1: value = x + a; break;
        case 2: value = x + b; break;
        case 3: value = x + (a + b) / 2; break;
        // Filter 4, and any higher number a damaged tag may hold.
        default: value = x + paeth(a, b, c); break;
      }
      // PNG sums wrap at 256: 250 + 10 gives 4.
      decoded[i] = static_cast<std::uint8_t>(value & 0xFF);
    }
    previous = decoded;
  }
  return output;
}

}  // namespace objects
