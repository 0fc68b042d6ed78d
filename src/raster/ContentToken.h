// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Page content read as tokens for the text interpreter. Lenient: nothing fails; malformed content yields odd
// tokens that the interpreter ignores or drops. The content text holds one byte per character (Latin-1).
//
// Tokens are pulled one at a time. An array token is a view of the array's bytes, read on demand, so that
// an array costs no memory beyond its bytes however many elements it has; it is valid only as long as the
// content text it was read from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Bytes.h"

namespace raster {

struct ContentNumber {
  double value = 0;
  friend bool operator==(const ContentNumber&, const ContentNumber&) = default;
};

// A name without its "/", UTF-8 decoded with invalid sequences replaced.
struct ContentName {
  std::string value;
  friend bool operator==(const ContentName&, const ContentName&) = default;
};

// A literal or hexadecimal string.
struct ContentBytes {
  core::Bytes value;
  friend bool operator==(const ContentBytes&, const ContentBytes&) = default;
};

// An array: its bytes between the brackets and how deep it sits (1 at the top). Operators inside are dropped.
struct ContentArray {
  std::string_view text;
  int depth = 1;
};

// An operator word, UTF-8 decoded with invalid sequences replaced.
struct ContentOperator {
  std::string value;
  friend bool operator==(const ContentOperator&, const ContentOperator&) = default;
};

using ContentToken = std::variant<ContentNumber, ContentName, ContentBytes, ContentArray, ContentOperator>;

class ContentTokenizer {
 public:
  explicit ContentTokenizer(std::string_view text) : ContentTokenizer(text, 0) {}
  // The elements of an array token, in order.
  explicit ContentTokenizer(const ContentArray& array) : ContentTokenizer(array.text, array.depth) {}

  // The next token; nothing at the end of the text.
  std::optional<ContentToken> next();

 private:
  ContentTokenizer(std::string_view text, int depth) : text_(text), depth_(depth) {}
  std::optional<ContentToken> readToken();
  ContentArray readArray();
  std::string_view readWord(bool isName);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;  // 0 at the top level; inside an array, its depth
};

// Every token of the text at once, arrays expanded into their elements (for tests and tools).
struct ExpandedToken;
std::vector<ExpandedToken> tokenizeContent(std::string_view text);

struct ExpandedToken {
  std::variant<ContentNumber, ContentName, ContentBytes, std::vector<ExpandedToken>, ContentOperator> value;
  friend bool operator==(const ExpandedToken&, const ExpandedToken&);
};

// Token text as UTF-8: bytes read as UTF-8 with invalid sequences replaced by U+FFFD.
std::string decodeTokenText(std::string_view bytes);

}  // namespace raster
