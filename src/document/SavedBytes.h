#pragma once
// The bytes of a saved file as two runs: the original it begins with, shared and never copied, and what
// follows it. An incremental save is its original followed by one update, so the file is written run by run
// and is made into one buffer only where a caller needs one. Any thread; the original never changes.

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/core/Bytes.h"

namespace document {

struct SavedBytes {
  SavedBytes() = default;
  // A file made whole, such as a package.
  SavedBytes(core::Bytes whole) : rest(std::move(whole)) {}
  SavedBytes(std::shared_ptr<const core::Bytes> original, core::Bytes rest)
      : original(std::move(original)), rest(std::move(rest)) {}

  std::shared_ptr<const core::Bytes> original;  // none for a file made whole
  core::Bytes rest;
  // A fallback package made because the changes could not be appended to the original: the user is told.
  bool isFallbackPackage = false;

  std::size_t size() const { return (original ? original->size() : 0) + rest.size(); }
  // The runs in file order.
  std::array<core::ByteView, 2> parts() const;
  // The file in one buffer.
  core::Bytes flattened() const;
};

// `head` followed by `tail` in one buffer.
core::Bytes joined(core::ByteView head, core::ByteView tail);

}  // namespace document
