// Encrypting what the incremental writer appends: streams and string tokens for the object they belong
// to, and whole values whose strings were held in plain text inside an object stream.
#include <algorithm>
#include <string>

#include "objects/Dictionary.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/PDFGraph.h"
#include "platform/core/InputLimits.h"

namespace objects {
namespace {

bool isPlainLiteralByte(std::uint8_t byte) {
  return byte >= 32 && byte <= 126 && byte != '(' && byte != ')' && byte != '\\';
}

// A token that stands for exactly these bytes: a literal string when no byte needs escaping, else hex.
std::string exactStringToken(ByteView bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), isPlainLiteralByte)) return "(" + latin1Text(bytes) + ")";
  return "<" + joinedHex(bytes) + ">";
}

Bytes bytesOfText(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

OriginalFormSaveError stringEncryptionFailed(std::int64_t id) {
  return OriginalFormSaveError::unsupportedEncryption("Could not encrypt a string in object " + std::to_string(id) +
                                                      ".");
}

}  // namespace

Bytes PDFGraph::encryptStream(ByteView stream, std::int64_t id, std::int64_t generation) const {
  if (!encryptsStringsOf(id)) return Bytes(stream.begin(), stream.end());
  auto encrypted = security_->encrypt(stream, id, generation);
  if (!encrypted)
    throw OriginalFormSaveError::unsupportedEncryption("Could not encrypt stream " + std::to_string(id) + " " +
                                                       std::to_string(generation) + ".");
  return std::move(*encrypted);
}

// Strings of unencrypted files (and of the Encrypt dictionary) keep their bytes exactly: decoding them
// as text and encoding the text again would change bytes that are not text, such as /O and /U.
std::string PDFGraph::encodedString(ByteView bytes, std::int64_t id, std::int64_t generation) const {
  if (!encryptsStringsOf(id)) return exactStringToken(bytes);
  const auto encrypted = security_->encrypt(bytes, id, generation);
  if (!encrypted) throw stringEncryptionFailed(id);
  return "<" + joinedHex(*encrypted) + ">";
}

Bytes PDFGraph::encryptStrings(ByteView value, std::int64_t id, std::int64_t generation) const {
  return encodeStringsIn(value, id, generation, 0);
}

Bytes PDFGraph::encryptArrayStrings(ByteView array, std::int64_t id, std::int64_t generation) const {
  return encodeArrayStrings(array, id, generation, 0);
}

Bytes PDFGraph::encodeStringsIn(ByteView value, std::int64_t id, std::int64_t generation, int depth) const {
  const auto n = static_cast<std::int64_t>(value.size());
  const std::int64_t i = skipWhitespaceAndComments(value, 0);
  if (i >= n) return Bytes(value.begin(), value.end());
  const ByteView rest = value.subspan(static_cast<std::size_t>(i));
  const bool dictionary = rest.size() >= 2 && rest[0] == '<' && rest[1] == '<';

  if (rest[0] == '(' || (rest[0] == '<' && !dictionary)) {
    if (!encryptsStringsOf(id)) {
      // The token exactly as it stands, without what follows it.
      const auto end = valueEnd(rest, 0);
      if (!end) return Bytes(rest.begin(), rest.end());
      return Bytes(rest.begin(), rest.begin() + *end);
    }
    const auto bytes = stringBytes(rest);
    if (!bytes) return Bytes(rest.begin(), rest.end());
    return bytesOfText(encodedString(*bytes, id, generation));
  }
  if (dictionary || rest[0] == '[') {
    if (depth >= core::limits::kMaxTreeDepth) {
      // Plain strings stay as they are anyway; an encrypted file must not get plain strings.
      if (encryptsStringsOf(id)) throw stringEncryptionFailed(id);
      return Bytes(rest.begin(), rest.end());
    }
    if (!dictionary) return encodeArrayStrings(rest, id, generation, depth + 1);
    return rewriteDictionaryValues(
        rest, [&](const Bytes& entry) -> std::optional<Bytes> { return encodeStringsIn(entry, id, generation, depth + 1); });
  }
  return Bytes(rest.begin(), rest.end());
}

Bytes PDFGraph::encodeArrayStrings(ByteView array, std::int64_t id, std::int64_t generation, int depth) const {
  const std::int64_t i = skipWhitespaceAndComments(array, 0);
  const auto end = valueEnd(array, i);
  if (!end || array[static_cast<std::size_t>(i)] != '[') return Bytes(array.begin(), array.end());
  const std::int64_t closing = *end - 1;

  Bytes output{'['};
  std::int64_t position = i + 1;
  for (;;) {
    const std::int64_t f = skipWhitespaceAndComments(array, position);
    if (f >= closing) break;
    auto g = valueEnd(array, f);
    if (!g || *g > closing) break;
    // A stray ">" or "]" is an empty value: keep the byte and move on, so the walk always advances.
    if (*g == f) g = f + 1;
    output.push_back(' ');
    const Bytes element =
        encodeStringsIn(array.subspan(static_cast<std::size_t>(f), static_cast<std::size_t>(*g - f)), id, generation, depth);
    output.insert(output.end(), element.begin(), element.end());
    position = *g;
  }
  output.push_back(' ');
  output.push_back(']');
  return output;
}

}  // namespace objects
