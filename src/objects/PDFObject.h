#pragma once
// One indirect object as the object graph hands it out.

#include <cstdint>
#include <optional>
#include <string>

#include "objects/Syntax.h"

namespace objects {

struct PDFObject {
  std::int64_t id = 0;
  // The cross-reference entry's generation; 0 for a member of an object stream.
  std::int64_t generation = 0;
  // The raw value when it begins with "<" (normally the whole dictionary), strings still as stored.
  std::optional<Bytes> dictionary;
  // The stream's bytes, decrypted and decoded; missing when there is none or it could not be decoded.
  std::optional<Bytes> stream;
  // The value as trimmed Latin-1 text when it does not begin with "<" (a number, an array, a name …).
  std::optional<std::string> literal;
  // Members of object streams: their strings were encrypted with the whole stream, not one by one.
  bool plaintextStrings = false;
};

}  // namespace objects
