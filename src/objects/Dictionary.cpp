/*
 * Reads and rewrites dictionary entries directly in PDF bytes, without building objects.
 * walkEntries finds the first dictionary and steps from key to value, relying on valueEnd, which
 * uses balancedEnd for nested dictionaries and arrays. The look-ups, the visitor and the rewriting
 * functions all run on that walk. Ends are indexes just past the last byte, and the views handed
 * out point into the caller's buffer, so they must not outlive it.
 */
#include "objects/Dictionary.h"

#include <algorithm>
#include <array>

#include "platform/core/InputLimits.h"

namespace objects {
namespace {

std::int64_t byteCount(ByteView buffer) {
  return static_cast<std::int64_t>(buffer.size());
}

std::uint8_t at(ByteView buffer, std::int64_t index) {
  return buffer[static_cast<std::size_t>(index)];
}

bool startsWith(ByteView buffer, std::int64_t index, std::string_view token) {
  if (index < 0 || index + static_cast<std::int64_t>(token.size()) > byteCount(buffer)) return false;
  return std::equal(token.begin(), token.end(), buffer.begin() + index,
                    [](char c, std::uint8_t byte) { return static_cast<std::uint8_t>(c) == byte; });
}

// Nothing is checked here: callers must pass 0 <= start <= end <= size.
ByteView slice(ByteView buffer, std::int64_t start, std::int64_t end) {
  return buffer.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// A key ends at white space, "(", "/", "<", ">" or "[" (a right bracket does not end it).
bool endsKey(std::uint8_t byte) {
  return isWhitespace(byte) || byte == '(' || byte == '/' || byte == '<' || byte == '>' || byte == '[';
}

// The bytes that open or close a string, dictionary or array.
constexpr std::array<bool, 256> kOpensOrCloses = [] {
  // balancedEnd skips every byte not listed here, so the first byte of any open or close token
  // passed to it must be in this table.
  std::array<bool, 256> table{};
  for (char c : std::string_view("(<>[]")) table[static_cast<std::uint8_t>(c)] = true;
  return table;
}();

struct Entry {
  std::int64_t slash;     // the "/" that starts the key
  std::int64_t keyEnd;    // just past the key
  std::int64_t start;     // the value's first byte
  std::int64_t end;       // just past the value
};

// Walks the top-level entries of the first dictionary in the buffer, in order. Gives the index of the
// closing ">>" when the walk reaches it, nothing when it stops early (no "<<", the buffer ends, an entry
// does not start with "/", a value has no end). `visit` sees every entry read before it stops.
template <typename Visit>
std::optional<std::int64_t> walkEntries(ByteView buffer, std::int64_t& openIndex, Visit&& visit) {
  const std::int64_t n = byteCount(buffer);
  std::int64_t open = -1;
  // Whatever stands before the first "<<", such as "12 0 obj", is stepped over.
  for (std::int64_t i = 0; i + 1 < n; ++i) {
    if (at(buffer, i) == '<' && at(buffer, i + 1) == '<') {
      open = i;
      break;
    }
  }
  // Set before the first visit, because rewriteDictionary's visitor reads it while the walk is
  // still running.
  openIndex = open;
  if (open < 0) return std::nullopt;
  std::int64_t i = open + 2;
  while (i < n) {
    const std::int64_t j = skipWhitespaceAndComments(buffer, i);
    if (j >= n) return std::nullopt;
    if (startsWith(buffer, j, ">>")) return j;
    if (at(buffer, j) != '/') return std::nullopt;
    std::int64_t k = j + 1;
    while (k < n && !endsKey(at(buffer, k))) ++k;
    const std::int64_t s = skipWhitespaceAndComments(buffer, k);
    // A key directly followed by ">>" gets an empty value, and the next turn finds the closing.
    // Each turn passes at least the key's slash, so empty values cannot stall the loop.
    const auto e = valueEnd(buffer, s);
    if (!e) return std::nullopt;
    visit(Entry{j, k, s, *e});
    i = *e;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> valueEnd(ByteView buffer, std::int64_t index) {
  const std::int64_t n = byteCount(buffer);
  if (index < 0 || index >= n) return std::nullopt;
  const std::uint8_t byte = at(buffer, index);
  switch (byte) {
    case '(':
      return literalStringEnd(buffer, index);
    case '/':
      // The search starts after the slash, which would otherwise end the name at once.
      return tokenEnd(buffer, index + 1);
    case '<':
      if (index + 1 < n && at(buffer, index + 1) == '<') return balancedEnd(buffer, index, "<<", ">>");
      return hexStringEnd(buffer, index);
    case '[':
      return balancedEnd(buffer, index, "[", "]");
    default:
      break;
  }
  const std::int64_t e = tokenEnd(buffer, index);
  if (e == index) return e;  // white space, ">" or "]": an empty value
  // A number may begin a reference. "12 0 R" is one value that ends after the R, while in "12 0 5"
  // the value ends after 12.
  if (!isNumberText(latin1View(slice(buffer, index, e)))) return e;
  const std::int64_t secondStart = skipWhitespaceAndComments(buffer, e);
  const std::int64_t secondEnd = tokenEnd(buffer, secondStart);
  if (!isNumberText(latin1View(slice(buffer, secondStart, secondEnd)))) return e;
  const std::int64_t r = skipWhitespaceAndComments(buffer, secondEnd);
  // The byte after R is checked so that a longer word starting with R is not taken for a
  // reference.
  if (r < n && at(buffer, r) == 'R' && (r + 1 == n || isDelimiter(at(buffer, r + 1)))) return r + 1;
  return e;
}

// The index should be that of the opening token, since the end is reported when a close brings the
// depth back to exactly 0.
std::optional<std::int64_t> balancedEnd(ByteView buffer, std::int64_t index, std::string_view open,
                                        std::string_view close) {
  const std::int64_t n = byteCount(buffer);
  const bool dictionary = open == "<<";
  std::int64_t depth = 0;
  std::int64_t j = index < 0 ? 0 : index;
  int unterminated = 0;
  while (j < n) {
    // Most bytes are none of the few that open or close something: step over them at once, one table
    // look-up each.
    while (j < n && !kOpensOrCloses[at(buffer, j)]) ++j;
    if (j == n) break;
    const std::uint8_t byte = at(buffer, j);
    if (byte == '(') {
      // Strings are skipped whole, so brackets inside them do not count: in "[(])]" the array ends
      // at 5, not at 3.
      if (const auto end = literalStringEnd(buffer, j)) {
        j = *end;
        continue;
      }
      // Each unterminated string costs a search through the rest of the buffer, so their number is
      // capped. Below the cap the "(" is stepped over like an ordinary byte.
      if (++unterminated > core::limits::kMaxUnterminatedStrings) return std::nullopt;
    }
    // A hex string must be skipped before ">>" is looked for. In "<</A<41>>>" it ends at 8, so the
    // closing pair is found at 8 and the result is 10; otherwise the pair at 7 would match.
    if (dictionary && byte == '<' && !(j + 1 < n && at(buffer, j + 1) == '<')) {
      const auto end = hexStringEnd(buffer, j);
      // No ">" follows, so no ">>" can close the dictionary either.
      if (!end) return std::nullopt;
      j = *end;
      continue;
    }
    if (startsWith(buffer, j, open)) {
      ++depth;
      j += static_cast<std::int64_t>(open.size());
    } else if (startsWith(buffer, j, close)) {
      --depth;
      j += static_cast<std::int64_t>(close.size());
      if (depth == 0) return j;
    } else {
      ++j;
    }
  }
  return std::nullopt;
}

// The transform returns nothing to keep an entry, empty bytes to drop it, or the new value. With
// /A dropped and /B set to 3, "<</A 1/B 2>>" becomes "<< /B 3 >>". White space and comments
// between entries are reduced to one space.
Bytes rewriteDictionary(ByteView buffer, const DictionaryTransform& transform) {
  Bytes output;
  std::int64_t open = -1;
  bool started = false;
  const auto closing = walkEntries(buffer, open, [&](const Entry& entry) {
    // The part up to "<<" is copied at the first entry, since its position is not known before the
    // walk has begun.
    if (!started) {
      output.assign(buffer.begin(), buffer.begin() + open + 2);
      output.push_back(' ');
      started = true;
    }
    const std::string key = latin1Text(slice(buffer, entry.slash + 1, entry.keyEnd));
    const auto replacement = transform(key, entry.start, entry.end, buffer);
    if (!replacement) {
      // A kept entry is copied from its slash to its value's end, including whatever separates the
      // two.
      output.insert(output.end(), buffer.begin() + entry.slash, buffer.begin() + entry.end);
      output.push_back(' ');
    } else if (!replacement->empty()) {
      output.insert(output.end(), buffer.begin() + entry.slash, buffer.begin() + entry.keyEnd);
      output.push_back(' ');
      output.insert(output.end(), replacement->begin(), replacement->end());
      if (replacement->back() != ' ') output.push_back(' ');
    }
  });
  // After an early stop the partial output is discarded and the input returned unchanged, but the
  // transform has already been called for the entries read until then.
  if (!closing) return Bytes(buffer.begin(), buffer.end());
  // An empty dictionary has no entry to start the output, so "<<>>" comes out as "<< >>".
  if (!started) {
    output.assign(buffer.begin(), buffer.begin() + open + 2);
    output.push_back(' ');
  }
  output.insert(output.end(), buffer.begin() + *closing, buffer.end());
  return output;
}

// The same rules hold as for rewriteDictionary: nothing keeps the value, and empty bytes remove
// the key with it.
Bytes rewriteDictionaryValues(ByteView buffer, const ValueTransform& transform) {
  return rewriteDictionary(buffer, [&](const std::string&, std::int64_t start, std::int64_t end, ByteView whole) {
    const ByteView value = slice(whole, start, end);
    return transform(Bytes(value.begin(), value.end()));
  });
}

// False means the walk did not reach the closing ">>"; the visitor may have received entries by
// then.
bool visitDictionaryEntries(ByteView buffer, const EntryVisitor& visit) {
  std::int64_t open = -1;
  return walkEntries(buffer, open, [&](const Entry& entry) {
           visit(latin1View(slice(buffer, entry.slash + 1, entry.keyEnd)), slice(buffer, entry.start, entry.end));
         }).has_value();
}

// The key is given without its slash and compared byte for byte. The walk goes on after a match,
// so the last of several equal keys wins, and a value found before an early stop is still
// returned.
std::optional<ByteView> dictionaryValueInPlace(std::string_view key, ByteView buffer) {
  std::optional<ByteView> found;
  std::int64_t open = -1;
  walkEntries(buffer, open, [&](const Entry& entry) {
    if (latin1View(slice(buffer, entry.slash + 1, entry.keyEnd)) == key) found = slice(buffer, entry.start, entry.end);
  });
  return found;
}

std::optional<Bytes> dictionaryValue(std::string_view key, ByteView buffer) {
  const auto value = dictionaryValueInPlace(key, buffer);
  if (!value) return std::nullopt;
  return Bytes(value->begin(), value->end());
}

std::optional<std::int64_t> integerValue(std::string_view key, ByteView buffer) {
  const auto value = dictionaryValue(key, buffer);
  if (!value) return std::nullopt;
  const std::string_view text = trimmedText(latin1View(*value));
  if (text.empty()) return std::nullopt;
  return decimalInteger(text);
}

std::optional<std::int64_t> referenceValue(std::string_view key, ByteView buffer) {
  const auto value = dictionaryValue(key, buffer);
  if (!value) return std::nullopt;
  // Only the first piece is read: "12 0 R" gives 12, and so does a plain "12".
  const auto pieces = splitOnSpacesAndLineBreaks(latin1View(*value));
  if (pieces.empty()) return std::nullopt;
  return decimalInteger(pieces.front());
}

std::vector<std::int64_t> referenceIDs(ByteView arrayBytes) {
  // Views, not copies: a form's /Fields or a page tree's /Kids can hold thousands of references.
  const auto pieces = arrayTokenPieces(latin1View(arrayBytes));
  const auto isNumberCharacters = [](std::string_view piece) {
    // Unicode number characters as they occur in Latin-1: the digits and ² ³ ¹ ¼ ½ ¾.
    return std::all_of(piece.begin(), piece.end(), [](char c) {
      const auto byte = static_cast<std::uint8_t>(c);
      return (byte >= '0' && byte <= '9') || byte == 0xB2 || byte == 0xB3 || byte == 0xB9 ||
             (byte >= 0xBC && byte <= 0xBE);
    });
  };
  std::vector<std::int64_t> ids;
  std::size_t k = 0;
  // Three pieces make a reference. When they do not fit, the window moves on by one, so that a
  // stray number does no harm: the pieces 5, 3, 0, R fail at 5 and then give 3.
  while (k + 2 < pieces.size()) {
    const auto number = decimalInteger(pieces[k]);
    if (number && isNumberCharacters(pieces[k + 1]) && pieces[k + 2] == "R") {
      ids.push_back(*number);
      k += 3;
    } else {
      k += 1;
    }
  }
  return ids;
}

}  // namespace objects
