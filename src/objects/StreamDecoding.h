#pragma once
// The object layer's only stream decoder: Flate (raw deflate or zlib-wrapped) and PNG row prediction.
// Every other filter passes its bytes through unchanged. Failures give nothing, without a message.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "objects/Syntax.h"

namespace objects {

// `defaultColumns` is the /Columns used for a predictor when the dictionary names none (a cross-reference
// stream passes the sum of its /W widths).
std::optional<Bytes> decodeStream(ByteView stream, ByteView dictionary, std::optional<std::int64_t> defaultColumns);
// The key in the stream dictionary itself wins over the same key in /DecodeParms.
std::optional<std::int64_t> decodeParameter(std::string_view key, ByteView dictionary);

// Raw deflate first, then zlib-wrapped. Empty input gives empty output.
std::optional<Bytes> inflateStream(ByteView data, std::int64_t outputLimit);
// One window-bits value with buffers that start at 4 x max(16, input) bytes and double up to the limit.
std::optional<Bytes> inflateGrowing(ByteView data, int windowBits, std::int64_t outputLimit);

struct BufferTooSmall {};
struct InflateFailed {};
using InflateOutcome = std::variant<Bytes, BufferTooSmall, InflateFailed>;
InflateOutcome inflateIntoBuffer(ByteView data, std::int64_t bufferSize, int windowBits);

// One zlib inflate call over the whole input into the whole output buffer: the bytes produced, -2 when
// the output buffer was too small, -1 on any other failure.
std::int32_t zlib_inflate_once(const std::uint8_t* input, std::int32_t inputLength, std::uint8_t* output,
                               std::int32_t outputCapacity, std::int32_t windowBits);

// Predictors 10 and above; one byte per pixel, rows of columns + 1 bytes.
std::optional<Bytes> undoPNGPredictor(ByteView data, std::int64_t columns, std::int64_t predictor);

}  // namespace objects
