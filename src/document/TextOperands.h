#pragma once
// Finds the string that an appearance stream shows last, with one linear pass over the stream's tokens.
// White space is PDF's own (NUL, tab, LF, FF, CR, space): bytes 0x85 and 0xA0 are ordinary bytes, so
// "(a)\xA0Tj" shows nothing here, as it shows nothing to a PDF reader. Literal strings nest balanced
// parentheses and honour backslash escapes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace document {

struct TextOperand {
  // [begin, end) of the string token (with its delimiters) within the stream.
  std::int64_t begin = 0;
  std::int64_t end = 0;
  // The font resource set by the last "Tf" before it, without "/"; empty when none was set.
  std::string fontResource;
};

struct TextOperators {
  // The string operand of the last "Tj", literal or hexadecimal.
  std::optional<TextOperand> lastTj;
  // How many text-showing operators (Tj, TJ, ' and ") the stream has.
  int showCount = 0;
  // Every string the stream shows, in order: the operands of Tj, ' and ", and the strings of TJ arrays.
  std::vector<TextOperand> shown;
};

TextOperators scanTextOperators(core::ByteView stream);

// The range of the last "Tj" operand, or nothing.
std::optional<std::pair<std::int64_t, std::int64_t>> lastTextOperandRange(core::ByteView stream);

}  // namespace document
