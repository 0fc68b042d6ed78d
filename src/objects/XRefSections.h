#pragma once
// Cross-reference sections and trailers: finds the last "startxref", reads the newest sections (classic
// tables and cross-reference streams) along /Prev, merges their entries with the newest winning, and
// reads one indirect object at a byte offset. Pure functions over the file's bytes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/Syntax.h"
#include "objects/XRefEntries.h"

namespace objects {

// What one cross-reference section and its trailer say.
struct XRefSection {
  XRefEntryMap entries;
  std::optional<std::int64_t> root;
  // /Size, or (largest object number in `entries`, 0 when none) + 1 when it is absent or not an integer.
  std::int64_t size = 0;
  std::optional<std::int64_t> previous;
  std::optional<std::int64_t> encrypt;
  std::optional<std::int64_t> info;
  // The /ID value exactly as it stands in the file, brackets and string delimiters included.
  std::optional<Bytes> idToken;
  bool isXRefStream = false;
};

// One indirect object as read at an offset: the value when it begins with "<" (normally a dictionary),
// its stream bytes as stored, or the value as trimmed Latin-1 text when it does not begin with "<".
struct ObjectReading {
  std::optional<Bytes> dictionary;
  std::optional<Bytes> stream;
  std::optional<std::string> literal;
};

// Resolves an indirect /Length: gives the literal value of an object by number.
using ObjectResolver = std::function<std::optional<std::string>(std::int64_t objectNumber)>;

// The facts the section chain gathers for the object graph.
struct SectionChain {
  std::int64_t startxref = 0;
  XRefEntryMap entries;
  std::int64_t root = 0;
  std::int64_t size = 0;
  std::int64_t maxID = 0;
  // These four come from the newest section only.
  bool usesXRefStream = false;
  std::optional<std::int64_t> encryptID;
  std::optional<Bytes> idToken;
  std::optional<std::int64_t> infoID;
};

std::optional<std::int64_t> findStartXRef(ByteView data);
// The line at `position` up to CR or LF; `position` moves past it and one CR, LF or CR LF.
std::optional<std::string> nextLine(ByteView data, std::int64_t& position);
std::optional<XRefSection> readSection(ByteView data, std::int64_t offset);
std::optional<XRefSection> readXRefTable(ByteView data, std::int64_t offset);
std::optional<XRefSection> readXRefStream(ByteView data, std::int64_t offset);
std::optional<ObjectReading> readObject(ByteView data, std::int64_t offset, const ObjectResolver& resolver = {});
std::optional<std::int64_t> streamLength(std::optional<ByteView> dictionary, const ObjectResolver& resolver = {});
// A name value without its "/" ("/XRef" gives "XRef"); nothing when the value is not a name.
std::optional<std::string> nameValue(std::string_view key, ByteView dictionary);
// The decimal integers of an array value, in order; anything else is skipped.
std::vector<std::int64_t> integerArray(std::optional<ByteView> bytes);
// The bytes of the first string of an array value, or of a string value.
std::optional<Bytes> firstStringBytes(ByteView value);

// After a value that ends at `valueEnd`: where the stream data starts when the "stream" keyword follows
// (past one CR and then one LF), nothing otherwise.
std::optional<std::int64_t> streamDataStart(ByteView bytes, std::int64_t valueEnd);

// Throws OriginalFormSaveError: noStartXRef, or noRoot when no section read names a /Root.
SectionChain readSectionChain(ByteView data);

}  // namespace objects
