#pragma once
// The tokens of a content stream as the appearance replay reads them: numbers, names, strings, arrays and
// operators. Strings stay the bytes the stream holds; they are decoded once, later, in the encoding of the
// font that shows them. Pure; any thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bytes.h"

namespace forms::AppearanceReplay {

struct Token {
  enum class Kind { number, name, string, array, op };
  Kind kind = Kind::op;
  double number = 0;
  std::string text;             // name (without slash, bytes as written), string bytes, or operator
  std::vector<Token> elements;  // array elements; operators never occur inside

  friend bool operator==(const Token&, const Token&) = default;
};

// Malformed input never stops the scan: an unterminated string, hex string or array ends at the end of the
// source, and a number that does not read is 0. Literal strings nest balanced parentheses.
std::vector<Token> tokenize(core::ByteView source);
// The same tokens, handed over one by one as they are read; the scan stops when `each` returns false, so a
// reader that needs only the start of a stream does not read the rest.
void tokenize(core::ByteView source, const std::function<bool(Token&&)>& each);

// The same scan for a reader that keeps only what it needs and makes no Token: each token is handed over as
// it is read. Names and operators are views of the source, strings their bytes (both valid for the call
// only); an array is its start, its elements (operators inside it are dropped) and its end, nested arrays
// likewise. The scan stops when a call returns false; calls for the elements of an array must not.
class TokenReader {
 public:
  virtual ~TokenReader() = default;
  virtual bool number(double value) = 0;
  virtual bool name(std::string_view text) = 0;
  virtual bool string(std::string_view bytes) = 0;
  virtual bool op(std::string_view text) = 0;
  virtual void arrayStart() = 0;
  virtual bool arrayEnd() = 0;
};
void readTokens(core::ByteView source, TokenReader& reader);

}  // namespace forms::AppearanceReplay
