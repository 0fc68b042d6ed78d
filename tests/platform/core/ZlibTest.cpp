/*
 * Exercises core::deflate and core::inflate on the zlib-wrapped and raw forms: round trips, form
 * detection, damaged and cut streams, and the output cap. Both calls return an empty optional on
 * refusal, so a refused stream stays distinct from a valid stream of no bytes. Most cases compress
 * the same sample text and then alter the stream or the cap by as little as one byte. The cap is
 * also tested against a highly compressed input made directly with zlib.
 */
#include "platform/core/Zlib.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

#include "AllocationProbe.h"

namespace {

using core::Bytes;
using core::InflateForm;

// 1 GiB, far above the sample's 300 kB, so in tests that pass it the cap does not decide the
// result.
constexpr std::size_t kNoCap = std::size_t{1} << 30;

// Text that compresses but not to nothing, long enough to need several output steps.
Bytes sampleText() {
  std::string text;
  // The multiplication scatters the numbers (i = 1 gives 7919, i = 2 gives 5831), so neighbouring
  // lines differ and the text does not shrink to almost nothing.
  for (int i = 0; text.size() < 300'000; ++i) text += "obj " + std::to_string(i * 7919 % 10007) + " 0 R\n";
  return core::bytesOf(text);
}

TEST(Zlib, RoundTripsBothFormsAndDetectsWhichOne) {
  const Bytes plain = sampleText();
  for (InflateForm form : {InflateForm::zlibWrapped, InflateForm::raw}) {
    const auto packed = core::deflate(plain, kNoCap, form);
    ASSERT_TRUE(packed.has_value());
    EXPECT_LT(packed->size(), plain.size() / 2);
    EXPECT_EQ(core::inflate(*packed, kNoCap, form), plain);
    EXPECT_EQ(core::inflate(*packed, kNoCap, InflateForm::automatic), plain);
    // The other explicit form does not read it.
    const InflateForm other = form == InflateForm::raw ? InflateForm::zlibWrapped : InflateForm::raw;
    EXPECT_FALSE(core::inflate(*packed, kNoCap, other).has_value());
  }
}

TEST(Zlib, EmptyInputRoundTrips) {
  for (InflateForm form : {InflateForm::zlibWrapped, InflateForm::raw}) {
    const auto packed = core::deflate({}, kNoCap, form);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(core::inflate(*packed, kNoCap), Bytes{});
  }
}

TEST(Zlib, IgnoresBytesAfterTheEndOfTheStream) {
  Bytes packed = *core::deflate(core::bytesOf("stream data"), kNoCap);
  packed.push_back('\r');
  packed.push_back('\n');
  EXPECT_EQ(core::inflate(packed, kNoCap), core::bytesOf("stream data"));
}

TEST(Zlib, RefusesGarbageEvenWhenTruncationIsAllowed) {
  Bytes badChecksum = *core::deflate(sampleText(), kNoCap);
  // A zlib stream ends with its checksum, so this leaves the compressed data intact and makes just
  // the check fail.
  badChecksum.back() ^= 0xff;
  Bytes badBody = *core::deflate(sampleText(), kNoCap);
  badBody[2] = 0xff;  // the first block header: reserved block type
  const std::pair<const char*, Bytes> cases[] = {
      {"text", core::bytesOf("hello, world, this is not deflate")},
      {"all ones", Bytes(64, 0xff)},
      {"zlib header, bad body", badBody},
      {"wrong checksum", badChecksum},
      {"preset dictionary", Bytes{0x78, 0xbb, 0, 0, 0, 1, 0x03, 0x00}},
  };
  for (const auto& [what, data] : cases) {
    EXPECT_FALSE(core::inflate(data, kNoCap).has_value()) << what;
    EXPECT_FALSE(core::inflate(data, kNoCap, InflateForm::automatic, true).has_value()) << what;
  }
}

TEST(Zlib, TruncatedStreamGivesItsPrefixOnlyWhenAllowed) {
  const Bytes plain = sampleText();
  for (InflateForm form : {InflateForm::zlibWrapped, InflateForm::raw}) {
    const Bytes packed = *core::deflate(plain, kNoCap, form);
    // The second cut drops a single byte: part of the checksum in the wrapped form, the end of the
    // compressed data in the raw one.
    for (std::size_t cut : {packed.size() / 2, packed.size() - 1}) {
      const core::ByteView head = core::ByteView(packed).first(cut);
      EXPECT_FALSE(core::inflate(head, kNoCap, form).has_value()) << cut;
      const auto prefix = core::inflate(head, kNoCap, form, true);
      ASSERT_TRUE(prefix.has_value()) << cut;
      EXPECT_GT(prefix->size(), 0u);
      EXPECT_LE(prefix->size(), plain.size());
      EXPECT_TRUE(std::equal(prefix->begin(), prefix->end(), plain.begin())) << cut;
    }
  }
  // No input at all counts as a truncated stream: refused by default, an empty result when
  // truncation is allowed.
  EXPECT_FALSE(core::inflate({}, kNoCap).has_value());
  EXPECT_EQ(core::inflate({}, kNoCap, InflateForm::automatic, true), Bytes{});
}

TEST(Zlib, OutputCapIsExact) {
  const Bytes plain = sampleText();
  for (InflateForm form : {InflateForm::zlibWrapped, InflateForm::raw}) {
    const Bytes packed = *core::deflate(plain, kNoCap, form);
    // A cap equal to the output size is enough, and one byte less fails rather than returning a
    // shortened result.
    EXPECT_EQ(core::inflate(packed, plain.size(), form), plain);
    EXPECT_FALSE(core::inflate(packed, plain.size() - 1, form).has_value());
    EXPECT_FALSE(core::inflate(packed, 0, form).has_value());
    // Exceeding the cap is not a truncation.
    EXPECT_FALSE(core::inflate(packed, plain.size() - 1, form, true).has_value());

    EXPECT_EQ(core::deflate(plain, packed.size(), form), packed);
    EXPECT_FALSE(core::deflate(plain, packed.size() - 1, form).has_value());
  }
}

TEST(Zlib, OutputCapOfZeroFitsAnEmptyStream) {
  const Bytes packed = *core::deflate({}, kNoCap);
  EXPECT_EQ(core::inflate(packed, 0), Bytes{});
}

// 100 MB of zeros, compressed in pieces so the test itself never holds them.
Bytes hundredMegabytesOfZerosCompressed() {
  // Zeroed allocator fields make deflateInit use zlib's default allocation functions.
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  const Bytes chunk(1 << 20, 0);
  Bytes packed(256 * 1024);
  std::size_t produced = 0;
  for (int i = 0; i < 100; ++i) {
    stream.next_in = const_cast<Bytef*>(chunk.data());
    stream.avail_in = static_cast<uInt>(chunk.size());
    // Z_FINISH goes with the last piece alone; given earlier, it would end the stream before all
    // the zeros were in.
    const int flush = i == 99 ? Z_FINISH : Z_NO_FLUSH;
    do {
      // Growing may move the buffer, so next_out is worked out again from produced on each pass
      // instead of being kept.
      if (produced == packed.size()) packed.resize(packed.size() * 2);
      stream.next_out = packed.data() + produced;
      stream.avail_out = static_cast<uInt>(packed.size() - produced);
      ::deflate(&stream, flush);
      // A full output buffer may mean that zlib still holds pending output, so the loop runs again
      // even when the input is used up.
      produced = packed.size() - stream.avail_out;
    } while (stream.avail_out == 0 || stream.avail_in != 0);
  }
  deflateEnd(&stream);
  packed.resize(produced);
  return packed;
}

TEST(Zlib, StopsAtTheCapWithoutAllocatingPastIt) {
  const Bytes bomb = hundredMegabytesOfZerosCompressed();
  ASSERT_LT(bomb.size(), 1u << 20);
  const std::size_t cap = 1'000'000;  // not a power of two, so a doubling buffer would overshoot it
  // Created after the input is built: that step uses a chunk of 1,048,576 bytes, itself larger
  // than the cap.
  testsupport::AllocationProbe probe;
  EXPECT_FALSE(core::inflate(bomb, cap).has_value());
  EXPECT_FALSE(core::inflate(bomb, cap, InflateForm::automatic, true).has_value());
  EXPECT_LE(probe.largest(), cap);
}

TEST(Zlib, RefusesAnInvalidLevel) {
  // zlib's levels run from 0 to 9, with -1 for the default, so 10 is the first one past the range.
  EXPECT_FALSE(core::deflate(core::bytesOf("x"), kNoCap, InflateForm::zlibWrapped, 10).has_value());
}

}  // namespace
