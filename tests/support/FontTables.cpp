/*
 * Builds an sfnt font in memory: a 12-byte header, one 16-byte directory row per table, then the
 * table data. The directory comes first, so each offset is worked out ahead from the padded sizes,
 * and the data loop must pad the same way for the offsets to hold.
 */
#include "support/FontTables.h"

namespace testsupport {
namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

std::uint32_t checksum(const std::vector<std::uint8_t>& table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    // Bytes past the end count as zero, so the sum equals that of the padded table.
    for (std::size_t j = 0; j < 4; ++j) word = (word << 8) | (i + j < table.size() ? table[i + j] : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

std::vector<std::uint8_t> sfntFromTables(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& tables) {
  std::vector<std::uint8_t> font;
  const unsigned count = unsigned(tables.size());
  // With 5 tables the loop stops at searchRange 64 and entrySelector 2, which leaves 80 - 64 = 16
  // for the last header field.
  unsigned searchRange = 16, entrySelector = 0;
  while (searchRange * 2 <= count * 16) searchRange *= 2, ++entrySelector;
  put32(font, 0x00010000);
  put16(font, count), put16(font, searchRange), put16(font, entrySelector), put16(font, count * 16 - searchRange);
  std::uint32_t offset = 12 + 16 * count;
  for (const auto& [tag, data] : tables) {
    for (std::size_t i = 0; i < 4; ++i) font.push_back(std::uint8_t(i < tag.size() ? tag[i] : ' '));
    put32(font, checksum(data)), put32(font, offset), put32(font, std::uint32_t(data.size()));
    offset += std::uint32_t((data.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, data] : tables) {
    font.insert(font.end(), data.begin(), data.end());
    while (font.size() % 4 != 0) font.push_back(0);
  }
  return font;
}

}  // namespace testsupport
