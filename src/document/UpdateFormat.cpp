/*
 * Builds the small text pieces of an incremental update and reads a generation back from a
 * finished object. The functions share no state; each works on its arguments alone.
 */
#include "document/UpdateFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "objects/Syntax.h"
#include "platform/core/Numbers.h"

namespace document {
namespace {

// Halves away from zero, as std::round does.
double roundedToHundredths(double value) {
  return std::round(value * 100.0) / 100.0;
}

bool fitsInt64(double value) {
  // 2^63 is exactly representable; anything at or above it is not an int64.
  return std::isfinite(value) && value > -9223372036854775808.0 && value < 9223372036854775808.0;
}

}  // namespace

std::string formatNumber(double value) {
  // Stops NaN, infinities and huge values, which also keeps the cast to std::int64_t below in
  // range.
  if (!fitsInt64(value * 100.0)) return "0";
  const double v = roundedToHundredths(value);
  const double whole = std::round(v);
  // The cast also removes a negative zero: -0.004 rounds to -0.0, which would otherwise print with
  // its sign.
  if (v == whole) return core::formatInteger(static_cast<std::int64_t>(whole));
  return core::formatFixed(v, 2);
}

void appendText(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

std::string classicRow(std::int64_t offset, std::int64_t generation, bool inUse) {
  // The widths are minimums, so a larger number would lengthen the row and break the fixed 20
  // bytes that readers count on.
  char line[48];
  std::snprintf(line, sizeof line, "%010lld %05lld %c \n", static_cast<long long>(offset),
                static_cast<long long>(generation), inUse ? 'n' : 'f');
  return line;
}

// Both parts are copied as given; the dictionary must already carry the /Length that matches
// `stream`.
Bytes serializeObject(std::int64_t number, std::int64_t generation, ByteView dictionary,
                      std::optional<ByteView> stream) {
  Bytes out;
  out.reserve(dictionary.size() + (stream ? stream->size() : 0) + 64);
  appendText(out, std::to_string(number) + " " + std::to_string(generation) + " obj\n");
  out.insert(out.end(), dictionary.begin(), dictionary.end());
  if (stream) {
    appendText(out, "\nstream\n");
    out.insert(out.end(), stream->begin(), stream->end());
    appendText(out, "\nendstream");
  }
  appendText(out, "\nendobj\n");
  return out;
}

std::int64_t generationFromHeader(ByteView object) {
  // The header stands at the very start, so a large object need not be split whole.
  const ByteView head = object.first(std::min<std::size_t>(object.size(), 48));
  const auto pieces = objects::splitOnSpacesAndLineBreaks(objects::latin1View(head));
  if (pieces.size() < 2) return 0;
  return objects::decimalInteger(pieces[1]).value_or(0);
}

}  // namespace document
