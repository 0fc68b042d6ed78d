/*
 * Shows a saved file as two views and copies them only when one buffer is asked for.
 */
#include "document/SavedBytes.h"

namespace document {

std::array<core::ByteView, 2> SavedBytes::parts() const {
  // The views borrow their bytes, so they must not outlive this object or a change to its rest.
  return {original ? core::ByteView(*original) : core::ByteView(), core::ByteView(rest)};
}

core::Bytes SavedBytes::flattened() const {
  const auto [head, tail] = parts();
  return joined(head, tail);
}

core::Bytes joined(core::ByteView head, core::ByteView tail) {
  core::Bytes bytes;
  bytes.reserve(head.size() + tail.size());
  bytes.assign(head.begin(), head.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

}  // namespace document
