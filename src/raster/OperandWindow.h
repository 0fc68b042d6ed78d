// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The text interpreter's operand list: the newest operands, oldest dropped past the window. Operators take
// their operands from the end one at a time; a taken operand of the wrong kind is gone all the same.

#include <deque>
#include <optional>
#include <variant>

#include "platform/core/InputLimits.h"
#include "raster/ContentToken.h"

namespace raster {

class OperandWindow {
 public:
  void push(ContentToken token) {
    if (operands_.size() == core::limits::kOperandWindow) operands_.pop_front();
    operands_.push_back(std::move(token));
  }

  // The last operand when it is a T; nothing when the list is empty or the operand is of another kind.
  template <class T>
  std::optional<T> take() {
    if (operands_.empty()) return std::nullopt;
    ContentToken last = std::move(operands_.back());
    operands_.pop_back();
    if (T* value = std::get_if<T>(&last)) return std::move(*value);
    return std::nullopt;
  }

  // n numbers, the last one first into values[n - 1]; false when one of them is missing or no number.
  bool takeNumbers(double* values, int n) {
    for (int i = n - 1; i >= 0; --i) {
      const auto number = take<ContentNumber>();
      if (!number) return false;
      values[i] = number->value;
    }
    return true;
  }

  std::size_t size() const { return operands_.size(); }

 private:
  std::deque<ContentToken> operands_;
};

}  // namespace raster
