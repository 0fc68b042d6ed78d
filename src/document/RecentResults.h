#pragma once
// The results of the last few calls of a costly pure function, by their arguments: a save writes the
// appearances of a document's new values again each time, and making one draws and reads a page. Any
// thread; the oldest result goes once `capacity` are kept. Keys are compared one by one: kept lists are short.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace document {

template <class Key, class Value>
class RecentResults {
 public:
  explicit RecentResults(std::size_t capacity) : capacity_(capacity) {}

  std::optional<Value> find(const Key& key) {
    std::lock_guard lock(mutex_);
    for (const auto& [known, value] : results_)
      if (known == key) return value;
    return std::nullopt;
  }

  void add(Key key, Value value) {
    std::lock_guard lock(mutex_);
    if (results_.size() >= capacity_) results_.pop_front();
    results_.emplace_back(std::move(key), std::move(value));
  }

 private:
  std::size_t capacity_;
  std::mutex mutex_;
  std::deque<std::pair<Key, Value>> results_;
};

}  // namespace document
