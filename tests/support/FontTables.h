#pragma once
// Assembling the font programs the tests make: an sfnt (TrueType) file from its tables.
// Kept free of GoogleTest so that fuzz targets and benchmarks can use it too.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The table directory (with each table's checksum) followed by the tables, each padded to four bytes.
// Tables come as (four-letter tag, bytes), in tag order.
std::vector<std::uint8_t> sfntFromTables(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& tables);

}  // namespace testsupport
