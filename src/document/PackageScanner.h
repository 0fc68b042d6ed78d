#pragma once
// A small reader of classic PDF structure for fallback packages: the newest "xref" table, trailer values
// as text, one object's stream through the table, numbers after keys, hex strings, and deflate. Byte
// searches and fixed-width rows only; no object parsing, no cross-reference streams, no encryption.
// Every function answers malformed input with nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Bytes.h"

namespace document::PDFWriting::ClassicPDF {

using core::Bytes;
using core::ByteView;

struct Entry {
  std::int64_t offset = 0;  // the next free object number for a free row
  std::int64_t generation = 0;
  bool inUse = false;  // the row's letter is "n"

  friend bool operator==(const Entry&, const Entry&) = default;
};

struct XRefTable {
  std::int64_t offset = 0;  // where "xref" stands
  std::int64_t tail = 0;    // the first line after the last subsection, normally "trailer"
  std::map<std::int64_t, Entry> entries;
};

// Skips space, LF and CR (not tab), then reads unsigned decimal digits; the cursor ends after them.
std::optional<std::int64_t> scanInteger(ByteView bytes, std::int64_t& cursor);
// The number after the first occurrence of `key` (given with its slash).
std::optional<std::int64_t> integerAfter(std::string_view key, ByteView bytes);
// The first number after "/" + key within 600 bytes of `start`; a match followed by "Length" is passed
// over, and a value opening with "<" gives nothing.
std::optional<std::int64_t> integerForKey(std::string_view key, ByteView bytes, std::int64_t start);
// The offset after the last "startxref", when it lies inside the bytes.
std::optional<std::int64_t> startXRef(ByteView bytes);
// One line up to LF, CR or CR LF; the cursor ends after the line end.
std::optional<std::string> readLine(ByteView bytes, std::int64_t& cursor);
// The table that the last "startxref" points at.
std::optional<XRefTable> readXRefTable(ByteView bytes);
// The table at a given offset (an older one that a /Prev names).
std::optional<XRefTable> readXRefTableAt(ByteView bytes, std::int64_t offset);
// The text of "/" + key's value from `start` up to the next "/" or ">", trimmed; searched up to `end`
// (the end of the bytes when negative).
std::optional<std::string> trailerValue(std::string_view key, ByteView bytes, std::int64_t start,
                                        std::int64_t end = -1);
// The object's stream content through the table, inflated when it is deflate data.
std::optional<Bytes> streamData(std::int64_t number, const std::map<std::int64_t, Entry>& entries, ByteView bytes);
// The bytes of the hex string whose "<" stands at `position`; an odd number of digits gives nothing.
std::optional<Bytes> hexString(ByteView bytes, std::int64_t position);
// The zlib form of the bytes; nothing when the encoder gives 6 bytes or fewer.
std::optional<Bytes> deflate(ByteView bytes);
// Exactly `expectedSize` bytes inflated from zlib-wrapped or raw deflate data, or nothing. The size taken
// from the file is believed only as far as the data can expand.
std::optional<Bytes> inflate(ByteView data, std::int64_t expectedSize);

// The first occurrence of `needle` in bytes [from, to), or -1.
std::int64_t find(ByteView bytes, std::string_view needle, std::int64_t from = 0, std::int64_t to = -1);
// The last occurrence of `needle`, or -1.
std::int64_t findLast(ByteView bytes, std::string_view needle);

}  // namespace document::PDFWriting::ClassicPDF
