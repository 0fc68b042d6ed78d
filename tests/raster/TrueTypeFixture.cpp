/*
 * Builds small TrueType fonts in memory from lists of contours, advances and character codes. Each
 * table is written field by field through a big-endian byte writer, and the finished tables are
 * then joined into one font file. Glyph 0 is added here as an empty glyph, so a caller's first
 * glyph becomes number 1, and the character map has to count the same way. Several tables depend
 * on each other: the glyph offsets, their width and the metric counts must agree, so a change in
 * one usually needs a change in another.
 */
#include "raster/TrueTypeFixture.h"

#include <algorithm>
#include <map>
#include <utility>

#include "support/FontTables.h"

namespace rastertest {
namespace {

struct BigEndian {
  core::Bytes bytes;
  void u8(unsigned v) { bytes.push_back(std::uint8_t(v)); }
  void u16(unsigned v) { u8(v >> 8), u8(v); }
  // The casts keep the low 16 bits in two's complement, so -64 is written as 0xFFC0.
  void i16(int v) { u16(std::uint16_t(std::int16_t(v))); }
  void u32(std::uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); }
  void add(const core::Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  void align() {
    while (bytes.size() % 4) u8(0);
  }
};

struct Box {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The starting values lie outside the 16-bit coordinate range, so the first point replaces them. A
// glyph without contours would return this inverted box; callers check for that first.
Box boundsOf(const FixtureGlyph& glyph) {
  Box box{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (const auto& contour : glyph.contours) {
    for (const FontPoint& p : contour) {
      box = {std::min(box.xMin, p.x), std::min(box.yMin, p.y), std::max(box.xMax, p.x), std::max(box.yMax, p.y)};
    }
  }
  return box;
}

// A simple glyph: on-curve points only, word-sized deltas.
core::Bytes glyphData(const FixtureGlyph& glyph) {
  // No bytes at all: two equal offsets in loca then mark the glyph as having no outline.
  if (glyph.contours.empty()) return {};
  BigEndian w;
  const Box box = boundsOf(glyph);
  w.i16(int(glyph.contours.size()));
  w.i16(box.xMin), w.i16(box.yMin), w.i16(box.xMax), w.i16(box.yMax);
  int last = -1;
  // Stores the index of each contour's last point, counted across the glyph: a single square with
  // four points gives 3.
  for (const auto& contour : glyph.contours) w.u16(unsigned(last += int(contour.size())));
  w.u16(0);  // no instructions
  // One flag for each point: on the curve, with neither the short nor the repeat bits, so both
  // deltas take a full 16-bit word.
  for (int i = 0; i <= last; ++i) w.u8(0x01);
  // Deltas run on from one contour to the next, so the previous point is reset only between the x
  // and the y pass, not per contour.
  FontPoint previous;
  for (const auto& contour : glyph.contours)
    for (const FontPoint& p : contour) w.i16(p.x - previous.x), previous.x = p.x;
  previous = {};
  for (const auto& contour : glyph.contours)
    for (const FontPoint& p : contour) w.i16(p.y - previous.y), previous.y = p.y;
  w.align();
  return w.bytes;
}

// Gives each code a segment of its own, with equal start and end. The map's ordering supplies the
// ascending codes that the format requires.
core::Bytes format4(const std::map<std::uint16_t, int>& glyphByCode) {
  std::vector<std::pair<std::uint16_t, int>> segments(glyphByCode.begin(), glyphByCode.end());
  segments.emplace_back(0xFFFF, 0);
  const unsigned segCount = unsigned(segments.size());
  // Finds the largest power of two not above the segment count, doubled. Three codes and the
  // terminator make 4 segments: searchRange 8, entrySelector 2 and a range shift of 0.
  unsigned searchRange = 2, entrySelector = 0;
  while (searchRange * 2 <= segCount * 2) searchRange *= 2, ++entrySelector;
  BigEndian w;
  w.u16(4), w.u16(16 + 8 * segCount), w.u16(0);
  w.u16(segCount * 2), w.u16(searchRange), w.u16(entrySelector), w.u16(segCount * 2 - searchRange);
  for (const auto& s : segments) w.u16(s.first);
  w.u16(0);
  for (const auto& s : segments) w.u16(s.first);
  // The delta is added to the code modulo 65536: code 65 for glyph 1 stores -64. The terminator's
  // delta of 1 wraps 0xFFFF round to glyph 0.
  for (const auto& s : segments) w.u16(s.first == 0xFFFF ? 1 : std::uint16_t(s.second - s.first));
  // A range offset of zero tells the reader to use the delta directly, so no glyph array follows.
  for (std::size_t i = 0; i < segments.size(); ++i) w.u16(0);
  return w.bytes;
}

core::Bytes format0(const std::map<std::uint16_t, int>& glyphByCode) {
  BigEndian w;
  // The length is 6 bytes of header and 256 of glyph numbers. Codes above 255 are left out, and a
  // glyph number must fit in one byte.
  w.u16(0), w.u16(262), w.u16(0);
  for (unsigned code = 0; code < 256; ++code) {
    const auto found = glyphByCode.find(std::uint16_t(code));
    w.u8(found == glyphByCode.end() ? 0 : unsigned(found->second));
  }
  return w.bytes;
}

core::Bytes cmapTable(const std::vector<FixtureGlyph>& glyphs, CharacterMap map) {
  std::map<std::uint16_t, int> glyphByCode;
  // If two glyphs claim the same code, the first one keeps it, because emplace does not overwrite.
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    for (std::uint16_t code : glyphs[i].codes) glyphByCode.emplace(code, int(i) + 1);
  BigEndian w;
  w.u16(0), w.u16(1);
  switch (map) {
    case CharacterMap::unicode: w.u16(3), w.u16(1); break;
    case CharacterMap::symbol: w.u16(3), w.u16(0); break;
    case CharacterMap::macRoman: w.u16(1), w.u16(0); break;
  }
  // The only subtable starts right after the 4-byte header and one 8-byte record.
  w.u32(12);
  w.add(map == CharacterMap::macRoman ? format0(glyphByCode) : format4(glyphByCode));
  return w.bytes;
}

core::Bytes nameTable(const std::string& postScriptName) {
  BigEndian strings, w;
  const std::pair<int, std::string> names[] = {{1, postScriptName}, {2, "Regular"}, {4, postScriptName}, {6, postScriptName}};
  w.u16(0), w.u16(4), w.u16(6 + 12 * 4);
  for (const auto& [id, text] : names) {
    const unsigned offset = unsigned(strings.bytes.size());
    // Each char becomes one UTF-16 unit, so names should be plain ASCII; lengths and offsets count
    // bytes, two per character.
    for (char c : text) strings.u16(static_cast<unsigned char>(c));
    w.u16(3), w.u16(1), w.u16(0x409), w.u16(unsigned(id)), w.u16(unsigned(text.size() * 2)), w.u16(offset);
  }
  w.add(strings.bytes);
  return w.bytes;
}

}  // namespace

core::Bytes makeOutlineFont(const std::string& postScriptName, const std::vector<FixtureGlyph>& fixtureGlyphs,
                            CharacterMap map, int unitsPerEm) {
  std::vector<FixtureGlyph> glyphs{FixtureGlyph{{}, unitsPerEm / 2, {}}};
  glyphs.insert(glyphs.end(), fixtureGlyphs.begin(), fixtureGlyphs.end());
  const unsigned count = unsigned(glyphs.size());

  BigEndian glyf, loca, hmtx;
  int maxAdvance = 0, maxPoints = 0, maxContours = 0;
  // Starts at the origin, so the font's box includes (0, 0) even if no glyph touches it.
  Box fontBox{};
  for (const FixtureGlyph& glyph : glyphs) {
    loca.u32(std::uint32_t(glyf.bytes.size()));
    glyf.add(glyphData(glyph));
    hmtx.u16(unsigned(glyph.advance)), hmtx.i16(glyph.contours.empty() ? 0 : boundsOf(glyph).xMin);
    maxAdvance = std::max(maxAdvance, glyph.advance);
    int points = 0;
    for (const auto& contour : glyph.contours) points += int(contour.size());
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, int(glyph.contours.size()));
    if (!glyph.contours.empty()) {
      const Box b = boundsOf(glyph);
      fontBox = {std::min(fontBox.xMin, b.xMin), std::min(fontBox.yMin, b.yMin), std::max(fontBox.xMax, b.xMax),
                 std::max(fontBox.yMax, b.yMax)};
    }
  }
  // One entry more than there are glyphs: the last glyph's length is the difference to this end
  // offset.
  loca.u32(std::uint32_t(glyf.bytes.size()));

  BigEndian head;
  head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
  head.u16(0x000B), head.u16(unsigned(unitsPerEm));
  for (int i = 0; i < 16; ++i) head.u8(0);
  head.i16(fontBox.xMin), head.i16(fontBox.yMin), head.i16(fontBox.xMax), head.i16(fontBox.yMax);
  // The 1 declares 32-bit offsets in loca and must change together with the u32 writes above.
  head.u16(0), head.u16(8), head.i16(2), head.i16(1), head.i16(0);

  BigEndian hhea;
  hhea.u32(0x00010000), hhea.i16(unitsPerEm * 4 / 5), hhea.i16(-unitsPerEm / 5), hhea.i16(0);
  hhea.u16(unsigned(maxAdvance)), hhea.i16(0), hhea.i16(0), hhea.i16(fontBox.xMax);
  hhea.i16(1), hhea.i16(0), hhea.i16(0);
  for (int i = 0; i < 8; ++i) hhea.u8(0);
  // The metric count equals the glyph count, so each glyph has its own advance and side bearing in
  // hmtx.
  hhea.i16(0), hhea.u16(count);

  BigEndian maxp;
  maxp.u32(0x00010000), maxp.u16(count), maxp.u16(unsigned(maxPoints)), maxp.u16(unsigned(maxContours));
  maxp.u16(0), maxp.u16(0), maxp.u16(2);
  for (int i = 0; i < 16; ++i) maxp.u8(0);

  BigEndian post;  // version 3: no glyph names
  post.u32(0x00030000), post.u32(0), post.i16(-100), post.i16(50);
  for (int i = 0; i < 5; ++i) post.u32(0);

  return testsupport::sfntFromTables({
      {"cmap", cmapTable(fixtureGlyphs, map)}, {"glyf", glyf.bytes}, {"head", head.bytes},
      {"hhea", hhea.bytes}, {"hmtx", hmtx.bytes}, {"loca", loca.bytes}, {"maxp", maxp.bytes},
      {"name", nameTable(postScriptName)}, {"post", post.bytes},
  });
}

std::vector<FixtureGlyph> squareTriangleGlyphs(int unitsPerEm, std::uint16_t codeOffset) {
  // Multiplies before dividing, since 250 / 1000 would be 0 in integers; at 2048 units 250 becomes
  // 512.
  auto u = [unitsPerEm](int thousandths) { return thousandths * unitsPerEm / 1000; };
  return {
      {{{{u(100), 0}, {u(600), 0}, {u(600), u(500)}, {u(100), u(500)}}}, u(700), {std::uint16_t(codeOffset + 'A')}},
      {{{{0, 0}, {u(500), 0}, {u(250), u(600)}}}, u(500), {std::uint16_t(codeOffset + 'B')}},
      {{}, u(250), {std::uint16_t(codeOffset + ' ')}},
  };
}

core::Bytes squareTriangleFont(const std::string& postScriptName, CharacterMap map, int unitsPerEm) {
  // Symbol fonts keep their codes in the private range from 0xF000, so A is stored as 0xF041.
  const std::uint16_t offset = map == CharacterMap::symbol ? 0xF000 : 0;
  return makeOutlineFont(postScriptName, squareTriangleGlyphs(unitsPerEm, offset), map, unitsPerEm);
}

}  // namespace rastertest
