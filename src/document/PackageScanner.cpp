/*
 * Finds its way through a classic PDF by byte search instead of parsing objects. The last
 * "startxref" gives an offset, the table there is read in fixed-width rows into a map keyed by
 * object number, and a stream is then reached through that map by searching from its object's
 * offset. The functions share no state: progress is kept in cursors that the caller passes by
 * reference, and positions are counted from the start of the view given. Failure comes back as an
 * empty optional, or as -1 from the two searches.
 */
#include "document/PackageScanner.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>

#include "objects/Syntax.h"
#include "platform/core/InputLimits.h"
#include "platform/core/Zlib.h"

namespace document::PDFWriting::ClassicPDF {
namespace {

// Bounds where a key and the start of its value may lie; the digits themselves may run past it.
constexpr std::int64_t kKeyWindow = 600;
// The full row with its line end. The table reader steps by this amount without looking for line
// breaks, so each row must fill it exactly.
constexpr std::size_t kRowBytes = 20;
constexpr std::size_t kMaxHeaderLine = 17;

// Signed, so that differences and the -1 of a failed search compare correctly with cursors.
std::int64_t size(ByteView bytes) {
  return static_cast<std::int64_t>(bytes.size());
}

bool isLineSpace(std::uint8_t byte) {
  return byte == ' ' || byte == '\n' || byte == '\r';
}

bool isSpaceOrTab(std::uint8_t byte) {
  return byte == ' ' || byte == '\t';
}

bool startsWith(ByteView bytes, std::int64_t at, std::string_view prefix) {
  // Compares the room left instead of computing at + prefix.size(), which could overflow for a
  // huge offset read from the file.
  if (at < 0 || at > size(bytes) || size(bytes) - at < static_cast<std::int64_t>(prefix.size())) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin() + at);
}

// UTF-8 with invalid sequences replaced, as the rows and lines are read.
std::string repairedText(ByteView bytes) {
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), size(bytes)).toStdString();
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// Digits only: the rows and subsection headers carry no sign.
std::optional<std::int64_t> digits(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return objects::decimalInteger(text);
}

std::optional<Entry> readRow(ByteView row) {
  // Counted in characters after repair, as the row is text.
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(row.data()), size(row));
  // Twenty bytes can decode to fewer characters when they hold multi-byte sequences, so the length
  // is checked again before column 17 is read.
  if (text.size() < 18) return std::nullopt;
  // In "0000000015 00000 n" columns 0 to 9 give offset 15, columns 11 to 15 generation 0, and
  // column 17 the letter. Blank padding is accepted; a sign or an empty field fails the row.
  const auto offset = digits(trimmedSpacesAndTabs(text.left(10).toStdString()));
  const auto generation = digits(trimmedSpacesAndTabs(text.mid(11, 5).toStdString()));
  if (!offset || !generation) return std::nullopt;
  return Entry{*offset, *generation, text.at(17) == QLatin1Char('n')};
}

}  // namespace

std::int64_t find(ByteView bytes, std::string_view needle, std::int64_t from, std::int64_t to) {
  if (to < 0 || to > size(bytes)) to = size(bytes);
  if (from < 0) from = 0;
  // Also keeps an inverted range away from std::search, which needs from to be no later than the
  // end.
  if (from >= to) return needle.empty() ? from : -1;
  const auto end = bytes.begin() + to;
  const auto hit = std::search(bytes.begin() + from, end, needle.begin(), needle.end());
  return hit == end && !needle.empty() ? -1 : hit - bytes.begin();
}

std::int64_t findLast(ByteView bytes, std::string_view needle) {
  // Every file opened is searched for the package markers, which are usually absent: memmem runs through a
  // file many times faster than a generic search, and the markers are rare, so forward hits are few.
  if (needle.empty()) return -1;
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  const char* const end = data + bytes.size();
  const char* last = nullptr;
  for (const char* from = data;;) {
    const void* hit = memmem(from, std::size_t(end - from), needle.data(), needle.size());
    if (!hit) break;
    last = static_cast<const char*>(hit);
    // Restarts one byte after the hit, not after the whole needle, so overlapping matches count:
    // "aa" in "aaa" is last found at 1.
    from = last + 1;
  }
  return last ? last - data : -1;
}

// The cursor also moves on failure: it stays after the skipped spaces, or at the digit that would
// overflow.
std::optional<std::int64_t> scanInteger(ByteView bytes, std::int64_t& cursor) {
  if (cursor < 0) return std::nullopt;
  while (cursor < size(bytes) && isLineSpace(bytes[cursor])) ++cursor;
  std::int64_t value = 0;
  bool any = false;
  while (cursor < size(bytes) && bytes[cursor] >= '0' && bytes[cursor] <= '9') {
    const int digit = bytes[cursor] - '0';
    // The limit is rearranged so that the test itself cannot overflow. With value
    // 922337203685477580 a next digit 7 gives exactly the 64-bit maximum and passes, while 8
    // lowers the quotient to 922337203685477579 and is refused.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    any = true;
    ++cursor;
  }
  if (!any) return std::nullopt;
  return value;
}

std::optional<std::int64_t> integerAfter(std::string_view key, ByteView bytes) {
  const std::int64_t at = find(bytes, key);
  if (at < 0) return std::nullopt;
  std::int64_t cursor = at + static_cast<std::int64_t>(key.size());
  return scanInteger(bytes, cursor);
}

std::optional<std::int64_t> integerForKey(std::string_view key, ByteView bytes, std::int64_t start) {
  if (start < 0 || start >= size(bytes)) return std::nullopt;
  const std::string needle = "/" + std::string(key);
  const std::int64_t windowEnd = std::min(size(bytes), start + kKeyWindow);
  std::int64_t from = start;
  for (;;) {
    const std::int64_t at = find(bytes, needle, from, windowEnd);
    if (at < 0) return std::nullopt;
    std::int64_t cursor = at + static_cast<std::int64_t>(needle.size());
    // Passes over a longer name that begins with the key. For key "A" in "/ALength 9 /A 4" the
    // first match is skipped, the search resumes after it, and the result is 4.
    if (startsWith(bytes, cursor, "Length")) {
      from = cursor;
      continue;
    }
    while (cursor < windowEnd && objects::isWhitespace(bytes[cursor])) ++cursor;
    // The value must begin inside the window. A "<" opens a dictionary or hex string, whose digits
    // must not be taken for the number.
    if (cursor >= windowEnd || bytes[cursor] == '<') return std::nullopt;
    return scanInteger(bytes, cursor);
  }
}

std::optional<std::int64_t> startXRef(ByteView bytes) {
  // An updated PDF appends its newer table at the end, so the last marker leads to the newest one.
  const std::int64_t at = findLast(bytes, "startxref");
  if (at < 0) return std::nullopt;
  std::int64_t cursor = at + 9;
  const auto offset = scanInteger(bytes, cursor);
  // Only the upper bound needs a test, since scanInteger reads no sign.
  if (!offset || *offset >= size(bytes)) return std::nullopt;
  return offset;
}

// An empty line gives an empty string; only a cursor outside the bytes gives nothing, which lets
// callers tell a blank line from the end.
std::optional<std::string> readLine(ByteView bytes, std::int64_t& cursor) {
  if (cursor < 0 || cursor >= size(bytes)) return std::nullopt;
  std::int64_t end = cursor;
  while (end < size(bytes) && bytes[end] != '\n' && bytes[end] != '\r') ++end;
  std::string line = repairedText(bytes.subspan(cursor, end - cursor));
  cursor = end;
  // CR is tried before LF so that CR LF counts as one line end. Two LFs in a row still yield an
  // empty line.
  if (cursor < size(bytes) && bytes[cursor] == '\r') ++cursor;
  if (cursor < size(bytes) && bytes[cursor] == '\n') ++cursor;
  return line;
}

std::optional<XRefTable> readXRefTable(ByteView bytes) {
  const auto offset = startXRef(bytes);
  if (!offset) return std::nullopt;
  return readXRefTableAt(bytes, *offset);
}

std::optional<XRefTable> readXRefTableAt(ByteView bytes, std::int64_t offset) {
  if (!startsWith(bytes, offset, "xref")) return std::nullopt;
  XRefTable table;
  table.offset = offset;
  std::int64_t cursor = offset;
  const auto first = readLine(bytes, cursor);
  if (!first || !first->starts_with("xref")) return std::nullopt;
  for (;;) {
    // Noted before the line is read: if that line proves not to be a subsection header, tail still
    // points at its start, and the trailer search can begin there.
    table.tail = cursor;
    const auto line = readLine(bytes, cursor);
    if (!line) break;
    const auto pieces = objects::splitOnSpacesAndTabs(*line);
    // The usual way out: "trailer" is a single piece. A line that is no header ends the table and
    // keeps what was read, whereas a bad row below discards the whole table.
    if (pieces.size() != 2) break;
    const auto start = objects::decimalInteger(pieces[0]);
    const auto count = objects::decimalInteger(pieces[1]);
    if (!start || !count || *count <= 0 || QString::fromStdString(*line).size() > qsizetype(kMaxHeaderLine)) break;
    for (std::int64_t row = 0; row < *count; ++row) {
      if (size(bytes) - cursor < static_cast<std::int64_t>(kRowBytes)) return std::nullopt;
      const auto entry = readRow(bytes.subspan(cursor, kRowBytes));
      if (!entry) return std::nullopt;
      std::int64_t number = 0;
      if (__builtin_add_overflow(*start, row, &number)) return std::nullopt;
      // Header "3 2" files its two rows under objects 3 and 4. If subsections repeat a number, the
      // later row replaces the earlier.
      table.entries[number] = *entry;
      cursor += kRowBytes;
    }
  }
  return table;
}

std::optional<std::string> trailerValue(std::string_view key, ByteView bytes, std::int64_t start, std::int64_t end) {
  if (end < 0 || end > size(bytes)) end = size(bytes);
  // The end limits only where the key may start; the value is then read up to its own delimiter.
  // From "/Root 5 0 R /Size 8" the key "Root" gives "5 0 R".
  const std::int64_t at = find(bytes, "/" + std::string(key), start, end);
  if (at < 0) return std::nullopt;
  std::int64_t cursor = at + 1 + static_cast<std::int64_t>(key.size());
  while (cursor < size(bytes) && isLineSpace(bytes[cursor])) ++cursor;
  std::int64_t stop = cursor;
  while (stop < size(bytes) && bytes[stop] != '/' && bytes[stop] != '>') ++stop;
  const std::string text = repairedText(bytes.subspan(cursor, stop - cursor));
  const std::string value(objects::trimmedText(text));
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<Bytes> streamData(std::int64_t number, const std::map<std::int64_t, Entry>& entries, ByteView bytes) {
  const auto entry = entries.find(number);
  if (entry == entries.end() || !entry->second.inUse) return std::nullopt;
  const std::int64_t offset = entry->second.offset;
  if (offset < 0 || offset >= size(bytes)) return std::nullopt;
  // The text between the object's offset and this keyword serves as its dictionary, so the keys
  // below are looked up there and not in the stream content.
  const std::int64_t keyword = find(bytes, "stream", offset);
  if (keyword < 0) return std::nullopt;
  const ByteView dictionary = bytes.subspan(offset, keyword - offset);
  const auto length = integerAfter("/Length", dictionary);
  if (!length) return std::nullopt;
  std::int64_t start = keyword + 6;
  // Steps over one line end, CR LF or a lone LF, so that the count of /Length starts at the first
  // content byte.
  if (start < size(bytes) && bytes[start] == '\r') ++start;
  if (start < size(bytes) && bytes[start] == '\n') ++start;
  // Subtracting avoids the overflow that start + *length could give with a huge length.
  if (*length > size(bytes) - start) return std::nullopt;
  const ByteView data = bytes.subspan(start, *length);
  // Inflating needs the exact output size, which /Size supplies, with /Length standing in when it
  // is absent. Data without /FlateDecode is returned as stored, whatever this value is.
  const std::int64_t expected = integerAfter("/Size", dictionary).value_or(*length);
  if (find(dictionary, "/FlateDecode") < 0) return Bytes(data.begin(), data.end());

  const auto cmf = integerAfter("/RAVAvidirCMF", dictionary);
  const auto flg = integerAfter("/RAVAvidirFLG", dictionary);
  const auto adler = integerAfter("/RAVAvidirAdler", dictionary);
  // When the zlib header bytes and checksum are kept as dictionary numbers, the wrapper is rebuilt
  // around the data: two bytes before and four after, hence the 6 reserved. The checksum must fit
  // 32 bits.
  if (cmf && flg && adler && *adler <= 0xFFFFFFFFll) {
    Bytes wrapped;
    wrapped.reserve(data.size() + 6);
    wrapped.push_back(static_cast<std::uint8_t>(*cmf & 0xFF));
    wrapped.push_back(static_cast<std::uint8_t>(*flg & 0xFF));
    wrapped.insert(wrapped.end(), data.begin(), data.end());
    // Highest byte first, as zlib stores it: a checksum of 1 becomes 00 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) wrapped.push_back(static_cast<std::uint8_t>((*adler >> shift) & 0xFF));
    if (auto inflated = inflate(wrapped, expected)) return inflated;
  }
  // Reached without those three numbers, or when the rebuilt form does not inflate to the expected
  // size.
  return inflate(data, expected);
}

std::optional<Bytes> hexString(ByteView bytes, std::int64_t position) {
  if (position < 0 || position >= size(bytes) || bytes[position] != '<') return std::nullopt;
  Bytes out;
  // Holds the first digit of a pair until the second arrives; -1 means none is waiting. In "<4A
  // 6f>" 4 and 10 give 74, then 6 and 15 give 111.
  int pending = -1;
  for (std::int64_t i = position + 1; i < size(bytes); ++i) {
    const std::uint8_t byte = bytes[i];
    if (objects::isWhitespace(byte)) continue;
    if (byte == '>') {
      if (pending >= 0) return std::nullopt;
      return out;
    }
    int nibble = -1;
    if (byte >= '0' && byte <= '9') nibble = byte - '0';
    else if (byte >= 'A' && byte <= 'F') nibble = byte - 'A' + 10;
    else if (byte >= 'a' && byte <= 'f') nibble = byte - 'a' + 10;
    // This also refuses "<<", so a dictionary is not read as a hex string.
    if (nibble < 0) return std::nullopt;
    if (pending < 0) {
      pending = nibble;
    } else {
      out.push_back(static_cast<std::uint8_t>(pending * 16 + nibble));
      pending = -1;
    }
  }
  if (pending >= 0) return std::nullopt;
  return out;
}

std::optional<Bytes> deflate(ByteView bytes) {
  // Empty input stays empty instead of becoming a zlib stream, matching inflate, which answers an
  // expected size of 0 with empty bytes.
  if (bytes.empty()) return Bytes{};
  // Leaves room for data that does not compress: 1000 bytes get 1000 + 125 + 128 = 1253.
  const std::size_t capacity = bytes.size() + bytes.size() / 8 + 128;
  auto out = core::deflate(bytes, capacity, core::InflateForm::zlibWrapped);
  // Six bytes are just the zlib header and checksum, with no compressed data between them.
  if (!out || out->size() <= 6) return std::nullopt;
  return out;
}

std::optional<Bytes> inflate(ByteView data, std::int64_t expectedSize) {
  if (expectedSize < 0) return std::nullopt;
  if (expectedSize == 0) return Bytes{};
  // A claimed size beyond what the data can expand to cannot be met: refuse before allocating for it.
  const std::int64_t reachable = std::min(
      core::limits::kPackageInflateLimit,
      core::limits::kMaxDeflateExpansion * size(data) + core::limits::kPackageInflateSlack);
  if (expectedSize > reachable) return std::nullopt;
  auto out = core::inflate(data, static_cast<std::size_t>(expectedSize));
  // A shorter result is refused too, so a caller never receives partial content.
  if (!out || static_cast<std::int64_t>(out->size()) != expectedSize) return std::nullopt;
  return out;
}

}  // namespace document::PDFWriting::ClassicPDF
