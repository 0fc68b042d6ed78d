#include "EditedFont.h"

#include <stdexcept>
#include <utility>

#include "support/TestSupport.h"

namespace texttest {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t read32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b.at(at)) << 24 | std::uint32_t(b.at(at + 1)) << 16 | std::uint32_t(b.at(at + 2)) << 8 |
         b.at(at + 3);
}
std::uint16_t read16(const Bytes& b, std::size_t at) { return std::uint16_t(b.at(at) << 8 | b.at(at + 1)); }
void put16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, std::uint16_t(v >> 16));
  put16(b, std::uint16_t(v));
}
void write32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + std::size_t(i)) = std::uint8_t(v >> (24 - 8 * i));
}
void write16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = std::uint8_t(v >> 8);
  b.at(at + 1) = std::uint8_t(v);
}

constexpr std::uint32_t tag(const char (&t)[5]) {
  return std::uint32_t(t[0]) << 24 | std::uint32_t(t[1]) << 16 | std::uint32_t(t[2]) << 8 | std::uint32_t(t[3]);
}

// The table goes to the end of the file and the directory points there; checksums are not checked by
// the readers involved.
Bytes withTable(const Bytes& font, std::uint32_t tableTag, const Bytes& table) {
  Bytes out = font;
  const std::uint16_t tableCount = read16(font, 4);
  for (std::uint16_t i = 0; i < tableCount; ++i) {
    const std::size_t record = 12 + 16 * std::size_t(i);
    if (read32(font, record) != tableTag) continue;
    while (out.size() % 4 != 0) out.push_back(0);
    write32(out, record + 8, std::uint32_t(out.size()));
    write32(out, record + 12, std::uint32_t(table.size()));
    out.insert(out.end(), table.begin(), table.end());
    return out;
  }
  throw std::runtime_error("no such table");
}

// A format 0 name table of Windows Unicode records (ASCII names only).
Bytes nameTable(const std::vector<std::pair<std::uint16_t, std::string>>& records) {
  Bytes strings;
  Bytes table;
  put16(table, 0);
  put16(table, std::uint16_t(records.size()));
  put16(table, std::uint16_t(6 + 12 * records.size()));
  for (const auto& [nameId, text] : records) {
    put16(table, 3);      // Windows
    put16(table, 1);      // Unicode BMP
    put16(table, 0x409);  // English
    put16(table, nameId);
    put16(table, std::uint16_t(text.size() * 2));
    put16(table, std::uint16_t(strings.size()));
    for (char c : text) put16(strings, std::uint16_t(static_cast<unsigned char>(c)));
  }
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

// A cmap table with one subtable.
Bytes cmapTable(std::uint16_t platform, std::uint16_t encoding, const Bytes& subtable) {
  Bytes table;
  put16(table, 0);
  put16(table, 1);
  put16(table, platform);
  put16(table, encoding);
  put32(table, 12);
  table.insert(table.end(), subtable.begin(), subtable.end());
  return table;
}

// Format 4: one segment over the codes, its glyphs in the glyph array, and the closing 0xFFFF segment.
Bytes segmentMap(std::uint16_t first, const std::vector<std::uint16_t>& glyphs) {
  Bytes s;
  put16(s, 4);
  put16(s, 0);  // length, below
  put16(s, 0);  // language
  put16(s, 4);  // two segments
  put16(s, 4);
  put16(s, 1);
  put16(s, 0);
  put16(s, std::uint16_t(first + glyphs.size() - 1));
  put16(s, 0xFFFF);
  put16(s, 0);
  put16(s, first);
  put16(s, 0xFFFF);
  put16(s, 0);  // deltas
  put16(s, 1);
  put16(s, 4);  // the first segment's glyphs start 4 bytes on, just after these two offsets
  put16(s, 0);
  for (std::uint16_t g : glyphs) put16(s, g);
  write16(s, 2, std::uint16_t(s.size()));
  return s;
}

// Format 6: a trimmed table of consecutive codes.
Bytes trimmedMap(std::uint16_t first, const std::vector<std::uint16_t>& glyphs) {
  Bytes s;
  put16(s, 6);
  put16(s, std::uint16_t(10 + 2 * glyphs.size()));
  put16(s, 0);
  put16(s, first);
  put16(s, std::uint16_t(glyphs.size()));
  for (std::uint16_t g : glyphs) put16(s, g);
  return s;
}

// A version 3 post table: metrics only, no glyph names.
Bytes postTableWithoutNames() {
  Bytes table;
  put32(table, 0x00030000);
  for (int i = 0; i < 7; ++i) put32(table, 0);  // italic angle, underline, fixed pitch, memory hints
  return table;
}

// Glyphs of the codes from the smallest to the largest; codes left out get 0.
std::vector<std::uint16_t> glyphRange(const std::map<std::uint8_t, std::uint16_t>& glyphsByCode) {
  std::vector<std::uint16_t> glyphs(std::size_t(glyphsByCode.rbegin()->first - glyphsByCode.begin()->first + 1), 0);
  for (const auto& [code, glyph] : glyphsByCode) glyphs[std::size_t(code - glyphsByCode.begin()->first)] = glyph;
  return glyphs;
}

Bytes dejaVuSans() { return testsupport::readBytes(kDejaVuSansFile); }

}  // namespace

Bytes renamedFont(const Bytes& font, const std::string& postScriptName, const std::string& fullName) {
  return withTable(font, tag("name"), nameTable({{1, fullName}, {2, "Regular"}, {4, fullName}, {6, postScriptName}}));
}

Bytes renamedDejaVuSans(const std::string& postScriptName, const std::string& fullName) {
  return renamedFont(dejaVuSans(), postScriptName, fullName);
}

Bytes dejaVuSansWithSymbolMap(const std::map<std::uint8_t, std::uint16_t>& glyphsByCode) {
  const std::uint16_t first = std::uint16_t(0xF000 + glyphsByCode.begin()->first);
  return withTable(dejaVuSans(), tag("cmap"), cmapTable(3, 0, segmentMap(first, glyphRange(glyphsByCode))));
}

Bytes dejaVuSansWithMacRomanMap(const std::map<std::uint8_t, std::uint16_t>& glyphsByCode, GlyphNames names) {
  const std::uint16_t first = glyphsByCode.begin()->first;
  Bytes font = withTable(dejaVuSans(), tag("cmap"), cmapTable(1, 0, trimmedMap(first, glyphRange(glyphsByCode))));
  return names == GlyphNames::kept ? font : withTable(font, tag("post"), postTableWithoutNames());
}

}  // namespace texttest
