#include "platform/core/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace core {
namespace {

// Enough for the widest fixed form of a double (309 integer digits) plus sign, point and decimals.
constexpr int kMaxDecimals = 40;
constexpr std::size_t kBufferSize = 400;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// std::to_chars rounds the exact binary value to the nearest decimal; a value exactly halfway
// (0.125 at two decimals) goes to the even digit, as printf does. Not-a-number and infinities have no
// PDF form and are written as 0.
std::string fixedText(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  char buffer[kBufferSize];
  const auto result = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  // A negative value that rounds to zero ("-0.00") is written without its sign.
  if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace

std::string formatNumber(double value, int maxDecimals) {
  std::string text = fixedText(value, maxDecimals);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string formatFixed(double value, int decimals) {
  return fixedText(value, decimals);
}

std::string formatInteger(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::optional<double> parseNumber(std::string_view text) {
  // PDF's number syntax: an optional sign, digits, at most one point, at least one digit anywhere.
  // Checked here because from_chars would also take "inf", "nan" and exponents.
  std::size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  bool sawDigit = false;
  bool sawPoint = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      sawDigit = true;
    } else if (text[i] == '.' && !sawPoint) {
      sawPoint = true;
    } else {
      return std::nullopt;
    }
  }
  if (!sawDigit) return std::nullopt;
  // from_chars takes a '-' but not a '+'.
  if (text[0] == '+') text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

std::optional<int> narrowToInt(std::int64_t value) {
  if (!std::in_range<int>(value)) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> narrowToInt(double value) {
  // Compared before the cast, which is undefined for values outside int; NaN fails both tests.
  if (!(value > std::numeric_limits<int>::min() - 1.0 && value < std::numeric_limits<int>::max() + 1.0))
    return std::nullopt;
  return static_cast<int>(value);
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  if (start == text.size() || !std::all_of(text.begin() + start, text.end(), isDigit)) return std::nullopt;
  if (text[0] == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace core
