#pragma once
// A UUID made on first request and then fixed for the life of its owner. Safe from any thread: concurrent
// first requests all get the same value.

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/core/Uuid.h"

namespace pdf {

class StableIdentity {
 public:
  core::Uuid get() const {
    std::call_once(once_, [this] { value_ = core::Uuid::random(); made_.store(true, std::memory_order_release); });
    return value_;
  }
  // The identity when one was made already; never makes one.
  std::optional<core::Uuid> existing() const {
    if (!made_.load(std::memory_order_acquire)) return std::nullopt;
    return value_;
  }

 private:
  mutable std::once_flag once_;
  mutable core::Uuid value_;
  mutable std::atomic<bool> made_{false};
};

}  // namespace pdf
