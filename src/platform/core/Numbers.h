#pragma once
// Locale-free number formatting and parsing for everything written into or read from PDF bytes.
// Qt sets the C library locale from the user's, so printf("%.2f") could write "1,50"; these never do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Shortest text with at most `maxDecimals` fraction digits, trailing zeros and a trailing point dropped,
// "-0" written as "0": 1.5 -> "1.5", 2.0 -> "2", 0.333333 -> "0.3333" (maxDecimals 4).
std::string formatNumber(double value, int maxDecimals = 4);
// Fixed number of decimals, always with '.': formatFixed(1.5, 2) -> "1.50".
std::string formatFixed(double value, int decimals);
std::string formatInteger(std::int64_t value);

// Whole text must be the number (no surrounding spaces); '.' is the only decimal separator.
std::optional<double> parseNumber(std::string_view text);
std::optional<std::int64_t> parseInteger(std::string_view text);

// A number read from a file as an int, when it fits (a real truncated toward zero); nothing when it does not,
// so that the caller takes the value it uses for an absent entry rather than a wrapped or undefined one.
std::optional<int> narrowToInt(std::int64_t value);
std::optional<int> narrowToInt(double value);

}  // namespace core
