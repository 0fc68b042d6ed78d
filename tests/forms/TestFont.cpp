/*
 * Assembles a small TrueType font in memory, table by table, each written big-endian into a Writer
 * and then joined by sfntFromTables. The overload taking characters only builds a glyph list for
 * the other one. The tables share one numbering: glyph 0 is .notdef and entry i of the list is
 * glyph i + 1, so a change to order or count has to reach the character map, outlines, metrics and
 * names alike.
 */
#include "TestFont.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

#include "support/FontTables.h"

namespace formstest {
namespace {

class Writer {
 public:
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    u8(std::uint8_t(v >> 8));
    u8(std::uint8_t(v));
  }
  void u32(std::uint32_t v) {
    u16(std::uint16_t(v >> 16));
    u16(std::uint16_t(v));
  }
  void i16(int v) { u16(std::uint16_t(std::int16_t(v))); }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  void append(const core::Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  void padTo4() {
    while (bytes.size() % 4 != 0) u8(0);
  }
  core::Bytes bytes;
};

constexpr int kUnitsPerEm = 1000;
constexpr int kAdvance = 600;

// One closed box from (100, 0) to (500, 700), four on-curve points with word-sized deltas.
core::Bytes boxGlyph() {
  Writer w;
  w.i16(1);
  w.i16(100), w.i16(0), w.i16(500), w.i16(700);
  w.u16(3);  // last point of the contour
  w.u16(0);  // no instructions
  for (int i = 0; i < 4; ++i) w.u8(0x01);
  // Each delta counts from the previous point, starting at the origin: x runs 100, 500, 500, 100
  // and, with the next line, y runs 0, 0, 700, 700.
  for (int dx : {100, 400, 0, -400}) w.i16(dx);
  for (int dy : {0, 0, 700, 0}) w.i16(dy);
  w.padTo4();
  return w.bytes;
}

// Writes a format 4 map with one segment per character. Readers search the end codes in ascending
// order, which the sorted std::map provides.
core::Bytes cmapTable(const std::map<char16_t, int>& glyphByCharacter) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> segments;  // (character, glyph)
  for (const auto& [character, glyph] : glyphByCharacter) segments.emplace_back(character, glyph);
  segments.emplace_back(0xFFFF, 0);  // the closing segment every format 4 map ends with
  const auto segCount = std::uint16_t(segments.size());
  // Ends as twice the largest power of two not above segCount, and that power's exponent: 3
  // segments give 4 and 1, leaving a range shift of 6 - 4 = 2.
  std::uint16_t searchRange = 2, entrySelector = 0;
  while (searchRange * 2 <= segCount * 2) searchRange *= 2, ++entrySelector;
  Writer sub;
  sub.u16(4);
  sub.u16(std::uint16_t(16 + 8 * segCount));
  sub.u16(0);
  sub.u16(std::uint16_t(segCount * 2));
  sub.u16(searchRange);
  sub.u16(entrySelector);
  sub.u16(std::uint16_t(segCount * 2 - searchRange));
  for (const auto& segment : segments) sub.u16(segment.first);
  sub.u16(0);
  for (const auto& segment : segments) sub.u16(segment.first);
  for (const auto& segment : segments) {
    // A reader adds this to the character modulo 65536. 'A' (65) as glyph 1 needs -64, stored as
    // 0xFFC0; the closing 0xFFFF plus 1 wraps to glyph 0.
    sub.u16(segment.first == 0xFFFF ? 1 : std::uint16_t(segment.second - segment.first));
  }
  for (std::size_t i = 0; i < segments.size(); ++i) sub.u16(0);

  Writer w;
  w.u16(0);
  w.u16(1);
  w.u16(3), w.u16(1), w.u32(12);
  w.append(sub.bytes);
  return w.bytes;
}

core::Bytes nameTable(const std::string& postScriptName) {
  const std::vector<std::pair<int, std::string>> names = {
      {1, postScriptName}, {2, "Regular"}, {4, postScriptName}, {6, postScriptName}};
  Writer strings;
  Writer w;
  w.u16(0);
  w.u16(std::uint16_t(names.size()));
  w.u16(std::uint16_t(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    // Offsets count from the start of the string storage, so the text gathers in its own Writer
    // and goes after the records, at 6 + 12 * 4 = 54.
    const auto offset = std::uint16_t(strings.bytes.size());
    for (char c : text) strings.u16(std::uint16_t(static_cast<unsigned char>(c)));
    w.u16(3), w.u16(1), w.u16(0x409), w.u16(std::uint16_t(id));
    w.u16(std::uint16_t(text.size() * 2)), w.u16(offset);
  }
  w.append(strings.bytes);
  return w.bytes;
}

core::Bytes postTable(const std::vector<TestGlyph>& glyphs) {
  Writer w;
  w.u32(0x00020000);
  w.u32(0);
  w.i16(-100), w.i16(50);
  w.u32(0), w.u32(0), w.u32(0), w.u32(0), w.u32(0);
  w.u16(std::uint16_t(glyphs.size() + 1));
  w.u16(0);  // .notdef, a standard name
  // Indexes below 258 mean standard names; from 258 on they count the length-prefixed strings
  // written below, so list entry 0 gets 258.
  for (std::size_t i = 0; i < glyphs.size(); ++i) w.u16(std::uint16_t(258 + i));
  for (const TestGlyph& glyph : glyphs) {
    w.u8(std::uint8_t(glyph.name.size()));
    for (char c : glyph.name) w.u8(std::uint8_t(c));
  }
  return w.bytes;
}

}  // namespace

core::Bytes makeTrueTypeFont(const std::string& postScriptName, const std::vector<TestGlyph>& glyphs) {
  const int glyphCount = int(glyphs.size()) + 1;
  std::map<char16_t, int> glyphByCharacter;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i].character) glyphByCharacter.emplace(*glyphs[i].character, int(i) + 1);
  }

  const core::Bytes box = boxGlyph();
  Writer glyf, loca;
  for (int i = 0; i < glyphCount; ++i) {
    loca.u32(std::uint32_t(glyf.bytes.size()));
    glyf.append(box);
  }
  // The table has one entry more than there are glyphs, because a glyph's length is the gap to the
  // next offset. The padded box is 36 bytes, so one listed glyph gives 0, 36, 72.
  loca.u32(std::uint32_t(glyf.bytes.size()));

  Writer head;
  head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
  head.u16(0x000B), head.u16(kUnitsPerEm);
  head.zeros(16);  // created, modified
  head.i16(0), head.i16(0), head.i16(600), head.i16(700);
  // The 1 declares 32-bit loca offsets, matching the u32 entries above; with 0, readers would take
  // them as halved 16-bit ones.
  head.u16(0), head.u16(8), head.i16(2), head.i16(1), head.i16(0);

  Writer hhea;
  hhea.u32(0x00010000);
  hhea.i16(800), hhea.i16(-200), hhea.i16(0);
  hhea.u16(kAdvance), hhea.i16(100), hhea.i16(100), hhea.i16(500);
  hhea.i16(1), hhea.i16(0), hhea.i16(0);
  hhea.zeros(8);
  hhea.i16(0);
  hhea.u16(std::uint16_t(glyphCount));

  Writer hmtx;
  for (int i = 0; i < glyphCount; ++i) hmtx.u16(kAdvance), hmtx.i16(100);

  Writer maxp;
  maxp.u32(0x00010000);
  maxp.u16(std::uint16_t(glyphCount));
  maxp.u16(4), maxp.u16(1), maxp.u16(0), maxp.u16(0), maxp.u16(2);
  maxp.zeros(16);

  // Tags are in ascending order, as an sfnt table directory requires.
  const std::vector<std::pair<std::string, core::Bytes>> tables = {
      {"cmap", cmapTable(glyphByCharacter)}, {"glyf", glyf.bytes},      {"head", head.bytes},
      {"hhea", hhea.bytes},                  {"hmtx", hmtx.bytes},      {"loca", loca.bytes},
      {"maxp", maxp.bytes},                  {"name", nameTable(postScriptName)}, {"post", postTable(glyphs)},
  };

  return testsupport::sfntFromTables(tables);
}

core::Bytes makeTrueTypeFont(const std::string& postScriptName, const std::u16string& characters, int extraGlyphs) {
  std::vector<TestGlyph> glyphs;
  std::u16string seen;
  for (char16_t c : characters) {
    // Repeats are skipped, so "ABA" yields g0041 and g0042 and, with .notdef, three glyphs.
    if (seen.find(c) != std::u16string::npos) continue;
    seen.push_back(c);
    char name[16];
    std::snprintf(name, sizeof name, "g%04X", unsigned(c));
    glyphs.push_back({c, name});
  }
  for (int i = 0; i < extraGlyphs; ++i) glyphs.push_back({std::nullopt, "extra" + std::to_string(i)});
  return makeTrueTypeFont(postScriptName, glyphs);
}

}  // namespace formstest
