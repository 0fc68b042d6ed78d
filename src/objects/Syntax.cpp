/*
 * Reads the lowest level of PDF syntax: where tokens and strings end, which bytes a string stands
 * for, and how text splits into pieces, names and numbers. The scanners take a buffer and an index
 * and return the index just past what they read, or nothing when a string is never closed.
 * stringBytes builds on them, finding the end of a string before it decodes the content between
 * the delimiters, and textStringValue turns those bytes into text. The splitting functions all run
 * through forEachPiece. Nothing here keeps state between calls.
 */
#include "objects/Syntax.h"

#include <algorithm>
#include <array>
#include <limits>

namespace objects {
namespace {

constexpr std::uint8_t kPercent = 0x25;
// A set of separator bytes as a table, so that each character costs one look-up instead of a search.
struct Separators {
  std::array<bool, 256> contains{};
  constexpr explicit Separators(std::string_view bytes) {
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise give a
    // negative index.
    for (char c : bytes) contains[static_cast<std::uint8_t>(c)] = true;
  }
  bool operator()(char c) const { return contains[static_cast<std::uint8_t>(c)]; }
};

constexpr std::string_view kWhitespaceSeparators = " \n\r\t";
constexpr std::string_view kArrayTokenSeparators = " \n\r\t[]";
constexpr Separators kWhitespaceSet(kWhitespaceSeparators);
constexpr Separators kArrayTokenSet(kArrayTokenSeparators);

// Hands each maximal run of non-separators to `take` in order, until it returns false.
template <typename Take>
void forEachPiece(std::string_view text, const Separators& isSeparator, Take&& take) {
  std::size_t start = 0;
  const std::size_t n = text.size();
  while (start < n) {
    while (start < n && isSeparator(text[start])) ++start;
    std::size_t end = start;
    while (end < n && !isSeparator(text[end])) ++end;
    // An empty run occurs only when the text ends in separators; it is not handed on.
    if (end > start && !take(text.substr(start, end - start))) return;
    start = end;
  }
}

// The pieces are views into text, so they are valid only as long as the characters behind it.
std::vector<std::string_view> piecesSplitOn(std::string_view text, const Separators& isSeparator) {
  std::vector<std::string_view> pieces;
  forEachPiece(text, isSeparator, [&](std::string_view piece) {
    pieces.push_back(piece);
    return true;
  });
  return pieces;
}

std::int64_t byteCount(ByteView buffer) {
  return static_cast<std::int64_t>(buffer.size());
}

// Indices below 0 are treated as 0 so that every scan still moves forwards.
std::int64_t clampStart(std::int64_t index) {
  return index < 0 ? 0 : index;
}

bool isOctalDigit(std::uint8_t byte) {
  return byte >= '0' && byte <= '7';
}

std::optional<int> hexDigitValue(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return std::nullopt;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Returns the index of the first byte that is neither whitespace nor part of a comment, or the
// buffer's size when there is none, so callers must compare with the size before they read. A
// comment runs up to the CR or LF, which the outer loop then looks at itself.
std::int64_t skipWhitespaceAndComments(ByteView buffer, std::int64_t index) {
  const std::int64_t n = byteCount(buffer);
  std::int64_t i = clampStart(index);
  while (i < n) {
    const std::uint8_t byte = buffer[static_cast<std::size_t>(i)];
    if (isWhitespace(byte)) {
      ++i;
    } else if (byte == kPercent) {
      while (i < n && buffer[static_cast<std::size_t>(i)] != 0x0A && buffer[static_cast<std::size_t>(i)] != 0x0D) ++i;
    } else {
      break;
    }
  }
  return i;
}

// Returns the index itself when it already stands on a delimiter; a caller that loops over tokens
// must then step forward on its own.
std::int64_t tokenEnd(ByteView buffer, std::int64_t index) {
  const std::int64_t n = byteCount(buffer);
  std::int64_t i = clampStart(index);
  while (i < n && !isDelimiter(buffer[static_cast<std::size_t>(i)])) ++i;
  return i;
}

// The open index must be that of the "(", which is not checked. The result is one past the
// matching ")": for "(a(b)c)" from 0 it is 7.
std::optional<std::int64_t> literalStringEnd(ByteView buffer, std::int64_t open) {
  const std::int64_t n = byteCount(buffer);
  if (open < 0) return std::nullopt;
  std::int64_t depth = 1;
  std::int64_t i = open + 1;
  while (i < n) {
    const std::uint8_t byte = buffer[static_cast<std::size_t>(i)];
    if (byte == '\\') {
      // Skips the escaped byte too, so that \( and \) do not change the depth. After a backslash
      // at the very end i passes n, and the string counts as unclosed.
      i += 2;
      continue;
    }
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (--depth == 0) return i + 1;
    }
    ++i;
  }
  return std::nullopt;
}

std::optional<std::int64_t> hexStringEnd(ByteView buffer, std::int64_t open) {
  const std::int64_t n = byteCount(buffer);
  if (open < 0) return std::nullopt;
  for (std::int64_t i = open + 1; i < n; ++i) {
    if (buffer[static_cast<std::size_t>(i)] == '>') return i + 1;
  }
  return std::nullopt;
}

// Decodes the string that value begins with, after whitespace and comments, and ignores what
// follows it. Anything else, or a string without its end, gives nothing.
std::optional<Bytes> stringBytes(ByteView value) {
  const std::int64_t n = byteCount(value);
  const std::int64_t s = skipWhitespaceAndComments(value, 0);
  if (s >= n) return std::nullopt;
  const std::uint8_t first = value[static_cast<std::size_t>(s)];
  if (first == '(') {
    const auto end = literalStringEnd(value, s);
    if (!end) return std::nullopt;
    // end is one past the closing delimiter, so for "(ab)" at 0 it is 4 and the content is 2 bytes
    // from index 1.
    return unescapeLiteral(value.subspan(static_cast<std::size_t>(s + 1), static_cast<std::size_t>(*end - 1 - (s + 1))));
  }
  if (first == '<') {
    // "<<" opens a dictionary, not a hex string.
    if (s + 1 < n && value[static_cast<std::size_t>(s + 1)] == '<') return std::nullopt;
    const auto end = hexStringEnd(value, s);
    if (!end) return std::nullopt;
    return hexDecode(value.subspan(static_cast<std::size_t>(s + 1), static_cast<std::size_t>(*end - 1 - (s + 1))));
  }
  return std::nullopt;
}

Bytes unescapeLiteral(ByteView content) {
  Bytes out;
  out.reserve(content.size());
  const std::size_t n = content.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t byte = content[i];
    // A backslash as the last byte has nothing to escape and is kept as it is.
    if (byte != '\\' || i + 1 == n) {
      out.push_back(byte);
      ++i;
      continue;
    }
    const std::uint8_t c = content[i + 1];
    if (isOctalDigit(c)) {
      unsigned value = 0;
      std::size_t j = i + 1;
      // At most three octal digits belong to the escape: \53 is byte 43, and \0053 is byte 5
      // followed by the character 3.
      for (int digits = 0; digits < 3 && j < n && isOctalDigit(content[j]); ++digits, ++j)
        value = value * 8 + (content[j] - '0');
      // Three digits can reach 511, so only the low eight bits are kept: \777 gives FF.
      out.push_back(static_cast<std::uint8_t>(value & 0xFF));
      i = j;
      continue;
    }
    switch (c) {
      case 'n': out.push_back(0x0A); i += 2; break;
      case 'r': out.push_back(0x0D); i += 2; break;
      case 't': out.push_back(0x09); i += 2; break;
      case 'b': out.push_back(0x08); i += 2; break;
      case 'f': out.push_back(0x0C); i += 2; break;
      case 0x0D:
        // A line continuation: CR LF counts as one end of line.
        i += 2;
        if (i < n && content[i] == 0x0A) ++i;
        break;
      case 0x0A: i += 2; break;
      // For any other character the backslash is dropped, which also covers \(, \) and \\.
      default: out.push_back(c); i += 2; break;
    }
  }
  return out;
}

// Bytes that are not hex digits are skipped, line breaks among them. An odd last digit counts as
// the high half of a byte, so 901FA gives 90 1F A0.
Bytes hexDecode(ByteView content) {
  Bytes out;
  out.reserve(content.size() / 2 + 1);
  std::optional<int> high;
  for (std::uint8_t byte : content) {
    const auto digit = hexDigitValue(byte);
    if (!digit) continue;
    if (high) {
      out.push_back(static_cast<std::uint8_t>((*high << 4) | *digit));
      high.reset();
    } else {
      high = *digit;
    }
  }
  if (high) out.push_back(static_cast<std::uint8_t>(*high << 4));
  return out;
}

QString textString(ByteView bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    // A single byte left over after the last full unit is dropped by this division.
    const std::size_t units = (bytes.size() - 2) / 2;
    std::u16string utf16;
    utf16.reserve(units);
    for (std::size_t k = 0; k < units; ++k)
      utf16.push_back(static_cast<char16_t>((bytes[2 + 2 * k] << 8) | bytes[3 + 2 * k]));
    // Unpaired surrogates are kept as they are; the layer only compares and shows such texts.
    return QString::fromStdU16String(utf16);
  }
  // Without the FE FF mark each byte becomes the character with the same number.
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::optional<QString> textStringValue(ByteView value) {
  const auto bytes = stringBytes(value);
  if (!bytes) return std::nullopt;
  return textString(*bytes);
}

std::vector<std::string> hexPairs(ByteView bytes) {
  std::vector<std::string> pairs;
  pairs.reserve(bytes.size());
  for (std::uint8_t byte : bytes) {
    pairs.emplace_back();
    core::appendHex(pairs.back(), byte, 2);
  }
  return pairs;
}

std::string joinedHex(ByteView bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) core::appendHex(text, byte, 2);
  return text;
}

std::vector<std::string> splitOnAnyOf(std::string_view text, std::string_view separators) {
  const auto views = piecesSplitOn(text, Separators(separators));
  return {views.begin(), views.end()};
}

std::vector<std::string> splitOnSpacesAndTabs(std::string_view text) {
  return splitOnAnyOf(text, " \t");
}

std::vector<std::string> splitOnWhitespace(std::string_view text) {
  return splitOnAnyOf(text, kWhitespaceSeparators);
}

// Fills at most count views, which the caller's array must have room for, and stops at the first
// piece beyond them. The result can thus be count + 1, which tells the caller there was more: "a b
// c d" with count 2 stores a and b and returns 3.
std::size_t firstWhitespacePieces(std::string_view text, std::string_view* pieces, std::size_t count) {
  std::size_t found = 0;
  forEachPiece(text, kWhitespaceSet, [&](std::string_view piece) {
    if (found < count) pieces[found] = piece;
    return ++found <= count;
  });
  return found;
}

std::vector<std::string> splitArrayTokens(std::string_view text) {
  return splitOnAnyOf(text, kArrayTokenSeparators);
}

std::vector<std::string_view> arrayTokenPieces(std::string_view text) {
  return piecesSplitOn(text, kArrayTokenSet);
}

std::vector<std::string> splitOnSpacesAndLineBreaks(std::string_view text) {
  return splitOnAnyOf(text, " \n\r");
}

// Replaces #xx by the byte it stands for: A#20B becomes "A B". A "#" without two hex digits after
// it stays in the name as it is.
std::string decodedName(std::string_view raw) {
  const auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string name;
  name.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const int high = raw[i] == '#' && i + 2 < raw.size() ? hexDigit(raw[i + 1]) : -1;
    const int low = high >= 0 ? hexDigit(raw[i + 2]) : -1;
    if (low < 0) {
      name.push_back(raw[i]);
      continue;
    }
    name.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return name;
}

std::string latin1Text(ByteView bytes) {
  return std::string(latin1View(bytes));
}

std::string_view latin1View(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Trims Latin-1 whitespace, so next line (0x85) and no-break space (0xA0) go as well, but a null
// byte stays.
std::string_view trimmedText(std::string_view text) {
  const auto isSpace = [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20 || byte == 0x85 || byte == 0xA0;
  };
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isSpace(text[start])) ++start;
  while (end > start && isSpace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The whole text must be one integer with an optional sign; an empty text, a lone sign, spaces or
// trailing characters give nothing.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Eighteen digits or fewer cannot leave the range, so the common number needs no overflow test.
  if (text.size() - i <= 18) {
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
      if (!isDigit(text[i])) return std::nullopt;
      magnitude = magnitude * 10 + (text[i] - '0');
    }
    return negative ? -magnitude : magnitude;
  }
  // Accumulated as a negative number, whose range is one larger, so that INT64_MIN reads too. The
  // overflow test needs no division: cross-reference tables parse millions of these.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kLimit = kMin / 10;
  // The last digit of INT64_MIN, 8. Once value equals kLimit, a further digit up to 8 still fits
  // and a 9 does not.
  constexpr int kLastDigit = -static_cast<int>(kMin % 10);
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return std::nullopt;
    const int digit = text[i] - '0';
    if (value < kLimit || (value == kLimit && digit > kLastDigit)) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // 9223372036854775808 without a minus sign ends up here: its magnitude fits only as a negative
  // number, and negating it would overflow.
  if (value == kMin) return std::nullopt;
  return -value;
}

// Digits may stand on either side of the point, so "5." and ".5" pass while "." fails. An exponent
// is accepted too, but needs a digit of its own: "1e5" passes and "1e" does not.
bool isNumberText(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && isDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < n && isDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == n;
}

}  // namespace objects
