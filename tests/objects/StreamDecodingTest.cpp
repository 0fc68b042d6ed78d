/*
 * Exercises stream decoding from the outside in: decodeStream driven by dictionary bytes, then the
 * inflate functions beneath it, then the PNG predictor and the lookup of its parameters. Input is
 * produced by compressing generated bytes, so the expected result is known exactly. An empty
 * optional stands for failure and is kept distinct from an empty result, which is a valid decoding
 * of an empty stream.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "objects/ByteLiterals.h"
#include "objects/StreamDecoding.h"
#include "platform/core/InputLimits.h"
#include "platform/core/Zlib.h"

namespace objects {
namespace {

using testing::b;

Bytes zlibWrapped(const Bytes& data) {
  return *core::deflate(data, 1 << 28, core::InflateForm::zlibWrapped);
}

Bytes rawDeflate(const Bytes& data) {
  return *core::deflate(data, 1 << 28, core::InflateForm::raw);
}

// The k / 256 term shifts each block of 256 by one, so blocks do not repeat: byte 0 is 0 and byte
// 256 is 1.
Bytes counting(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t k = 0; k < count; ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + k / 256);
  return bytes;
}

// Incompressible bytes from a fixed linear congruential sequence.
Bytes noise(std::size_t count) {
  Bytes bytes(count);
  std::uint32_t state = 12345;
  for (auto& byte : bytes) {
    // Unsigned arithmetic wraps modulo 2^32, and the output takes the top byte because the low
    // bits of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

TEST(StreamDecoding, FlateInBothFormsAndOtherFiltersPassThrough) {
  const Bytes plain = counting(5000);
  const Bytes flate = b("<< /Filter /FlateDecode >>");
  EXPECT_EQ(decodeStream(zlibWrapped(plain), flate, std::nullopt), plain);
  // The dictionary is the same for both forms, so the decoder has to cope with a missing zlib
  // header by itself.
  EXPECT_EQ(decodeStream(rawDeflate(plain), flate, std::nullopt), plain);
  // The name anywhere in the dictionary counts, also inside a filter array or another entry.
  EXPECT_EQ(decodeStream(zlibWrapped(plain), b("<< /Filter [/FlateDecode] >>"), std::nullopt), plain);
  EXPECT_EQ(decodeStream(zlibWrapped(plain), b("<< /Note /FlateDecode /Filter /X >>"), std::nullopt), plain);
  const Bytes lzw = b("not really lzw");
  EXPECT_EQ(decodeStream(lzw, b("<< /Filter /LZWDecode >>"), std::nullopt), lzw);
  // Failed inflation gives nothing, unlike the LZW case above, where the input comes back
  // unchanged.
  EXPECT_EQ(decodeStream(b("junk that is not deflate"), flate, std::nullopt), std::nullopt);
}

TEST(StreamDecoding, EmptyFlateStreamsDecodeToNothingAtAll) {
  EXPECT_EQ(decodeStream({}, b("<< /Filter /FlateDecode >>"), std::nullopt), Bytes{});
  // With a predictor, zero bytes count as zero rows, not as a broken row.
  EXPECT_EQ(decodeStream({}, b("<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >> >>"), std::nullopt),
            Bytes{});
}

TEST(StreamDecoding, BrokenCompressedData) {
  const Bytes plain = counting(100000);
  Bytes cut = zlibWrapped(plain);
  cut.resize(cut.size() / 2);
  EXPECT_EQ(inflateStream(cut, core::limits::kInflateOutputLimit), std::nullopt);
  Bytes noTrailer = zlibWrapped(plain);
  // The last four bytes of a zlib stream are its Adler-32 checksum. With window bits of 15 zlib
  // demands it, so complete data without it still fails.
  noTrailer.resize(noTrailer.size() - 4);
  EXPECT_EQ(inflateGrowing(noTrailer, 15, core::limits::kInflateOutputLimit), std::nullopt);
  Bytes wrongTrailer = zlibWrapped(plain);
  wrongTrailer.back() ^= 0x01;
  EXPECT_EQ(inflateGrowing(wrongTrailer, 15, core::limits::kInflateOutputLimit), std::nullopt);
  // Raw deflate marks its own last block, so the bytes appended behind it do not disturb the
  // result.
  Bytes trailingJunk = rawDeflate(plain);
  trailingJunk.insert(trailingJunk.end(), {'j', 'u', 'n', 'k'});
  EXPECT_EQ(inflateStream(trailingJunk, core::limits::kInflateOutputLimit), plain);
}

TEST(StreamDecoding, OutputLimitFollowsTheDoublingBuffers) {
  // A 100-byte input tries 400, 800, ... 51,200 bytes under a limit of 100,000; 102,400 is not tried.
  const auto packedTo100 = [](std::size_t outputSize) {
    Bytes packed = rawDeflate(Bytes(outputSize, 0));
    // Guards the resize below, which would cut off real data if the packed form were longer than
    // 100 bytes.
    EXPECT_LT(packed.size(), 100u);
    packed.resize(100, 0);  // bytes after the end of the data are ignored
    return packed;
  };
  // One byte more than the largest buffer tried fails, although 51,201 is well under the limit of
  // 100,000.
  EXPECT_EQ(inflateGrowing(packedTo100(51'201), -15, 100'000), std::nullopt);
  const auto fits = inflateGrowing(packedTo100(51'200), -15, 100'000);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->size(), 51'200u);
}

TEST(StreamDecoding, InputsOverEightMillionBytesAreNeverInflated) {
  // Noise hardly compresses, so the packed form stays above the eight million bytes that are to be
  // exceeded; repetitive data would shrink below them and test nothing.
  Bytes stored = rawDeflate(noise(8'000'001));
  ASSERT_GT(stored.size(), 8'000'000u);
  EXPECT_EQ(inflateStream(stored, core::limits::kInflateOutputLimit), std::nullopt);
}

TEST(StreamDecoding, InflateIntoBufferReportsTooSmall) {
  const Bytes plain = counting(1000);
  const Bytes packed = rawDeflate(plain);
  // A full buffer is reported apart from corrupt data, so a caller can tell that a larger buffer
  // may help. A buffer of exactly the output size, as in the next call, is enough.
  EXPECT_TRUE(std::holds_alternative<BufferTooSmall>(inflateIntoBuffer(packed, 64, -15)));
  const auto outcome = inflateIntoBuffer(packed, 1000, -15);
  ASSERT_TRUE(std::holds_alternative<Bytes>(outcome));
  EXPECT_EQ(std::get<Bytes>(outcome), plain);
  // The first byte, 0x67, names compression method 7 where a zlib header must have 8.
  EXPECT_TRUE(std::holds_alternative<InflateFailed>(inflateIntoBuffer(b("garbage!"), 64, 15)));
  EXPECT_EQ(zlib_inflate_once(nullptr, 0, nullptr, 0, 15), -1);
  std::uint8_t out[4];
  EXPECT_EQ(zlib_inflate_once(packed.data(), -1, out, 4, -15), -1);
}

TEST(StreamDecoding, PngPredictorRows) {
  struct Case {
    std::string name;
    Bytes data;
    std::int64_t columns;
    std::int64_t predictor;
    std::optional<Bytes> expected;
  };
  // A row is one tag byte plus `columns` bytes, and the row above the first counts as zeros.
  // Average: 1 + (0 + 10) / 2 = 6, then 1 + (6 + 20) / 2 = 14. Its sum needs more than 8 bits:
  // (127 + 255) / 2 = 191. Paeth in the second column has left 11, above 20 and upper left 10; the
  // estimate 11 + 20 - 10 = 21 is nearest to 20, which gives 21.
  const std::vector<Case> cases = {
      {"fourteen bytes are not rows of five", Bytes(14, 0), 4, 12, std::nullopt},
      {"fifteen bytes are three rows", Bytes(15, 0), 4, 12, Bytes(12, 0)},
      {"Up over two rows", {2, 1, 2, 3, 4, 2, 1, 1, 1, 1}, 4, 12, Bytes{1, 2, 3, 4, 2, 3, 4, 5}},
      {"predictor 12 ignores a Sub tag", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 4, 12, Bytes{1, 1, 1, 1, 2, 2, 2, 2}},
      {"predictor 15 uses the tags", {1, 1, 1, 1, 1, 2, 1, 1, 1, 1}, 4, 15, Bytes{1, 2, 3, 4, 2, 3, 4, 5}},
      {"None", {0, 9, 8, 0, 7, 6}, 2, 15, Bytes{9, 8, 7, 6}},
      {"Sub wraps modulo 256", {1, 200, 100}, 2, 15, Bytes{200, 44}},
      {"Average", {0, 10, 20, 3, 1, 1}, 2, 15, Bytes{10, 20, 6, 14}},
      {"Average sums without 8-bit overflow", {0, 255, 255, 3, 0, 0}, 2, 15, Bytes{255, 255, 127, 191}},
      {"Paeth", {0, 10, 20, 4, 1, 1}, 2, 15, Bytes{10, 20, 11, 21}},
      {"tag 7 decodes as Paeth", {0, 10, 20, 7, 1, 1}, 2, 15, Bytes{10, 20, 11, 21}},
      {"predictor 14 is Paeth whatever the tag", {9, 10, 10, 9, 1, 1}, 2, 14, Bytes{10, 20, 11, 21}},
      {"predictor 16 decodes as Paeth", {0, 10, 10, 0, 1, 1}, 2, 16, Bytes{10, 20, 11, 21}},
      {"zero columns leave the bytes", {1, 2, 3}, 0, 12, Bytes{1, 2, 3}},
      {"negative columns leave the bytes", {1, 2, 3}, -4, 12, Bytes{1, 2, 3}},
      {"a predictor below 10 leaves the bytes", {1, 2, 3}, 2, 2, Bytes{1, 2, 3}},
      {"huge columns are no rows", {1, 2, 3}, INT64_MAX, 12, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(undoPNGPredictor(c.data, c.columns, c.predictor), c.expected) << c.name;
}

TEST(StreamDecoding, DecodeParameters) {
  EXPECT_EQ(decodeParameter("Predictor", b("<< /DecodeParms << /Predictor 12 /Columns 5 >> >>")), 12);
  EXPECT_EQ(decodeParameter("Columns", b("<< /DecodeParms [<< /Predictor 12 /Columns 5 >>] >>")), 5);
  // With the key both in the stream dictionary and in /DecodeParms, the outer value is returned.
  EXPECT_EQ(decodeParameter("Predictor", b("<< /Predictor 15 /DecodeParms << /Predictor 12 >> >>")), 15);
  // A reference is not resolved, so the parameter counts as absent.
  EXPECT_EQ(decodeParameter("Predictor", b("<< /DecodeParms 12 0 R >>")), std::nullopt);
  EXPECT_EQ(decodeParameter("Columns", b("<< /Filter /FlateDecode >>")), std::nullopt);
}

TEST(StreamDecoding, PredictorAfterInflateWithDefaultColumns) {
  const Bytes rows = {2, 0, 1, 2, 2, 0, 0, 1};  // Up rows of 3 columns
  // The second row adds to the first: 0 + 0, 1 + 0, 2 + 1.
  const Bytes expected = {0, 1, 2, 0, 1, 3};
  const Bytes packed = zlibWrapped(rows);
  EXPECT_EQ(decodeStream(packed, b("<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >> >>"), std::nullopt),
            expected);
  // Without /Columns a cross-reference stream's row width is the default.
  EXPECT_EQ(decodeStream(packed, b("<< /Filter /FlateDecode /DecodeParms << /Predictor 12 >> >>"), 3), expected);
  // An indirect /DecodeParms is not followed: inflated, predictor left in place.
  EXPECT_EQ(decodeStream(packed, b("<< /Filter /FlateDecode /DecodeParms 12 0 R >>"), std::nullopt), rows);
  // The predictor runs on bytes that were not inflated too.
  EXPECT_EQ(decodeStream(rows, b("<< /Predictor 12 /Columns 3 >>"), std::nullopt), expected);
}

}  // namespace
}  // namespace objects
