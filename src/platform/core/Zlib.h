#pragma once
// zlib inflate (zlib-wrapped or raw deflate, detected) and deflate, each with an output cap from the caller.

#include <cstddef>
#include <optional>

#include "platform/core/Bytes.h"

namespace core {

enum class InflateForm { automatic, zlibWrapped, raw };

// Inflates `data`. Gives nothing when the data is not deflate data, or when the output would exceed
// `maxOutput` bytes (the inflater stops at the cap; it never allocates more than maxOutput).
// A stream that ends early (truncated) gives what was inflated so far only when `allowTruncated` is set.
std::optional<Bytes> inflate(ByteView data, std::size_t maxOutput, InflateForm form = InflateForm::automatic,
                             bool allowTruncated = false);

// Deflates into the zlib-wrapped form (or raw). Nothing when the result would exceed `maxOutput`.
std::optional<Bytes> deflate(ByteView data, std::size_t maxOutput, InflateForm form = InflateForm::zlibWrapped,
                             int level = 6);

}  // namespace core
