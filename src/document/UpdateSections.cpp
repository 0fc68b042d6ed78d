/*
 * Lays out an incremental update: objects first, then the section that locates them.
 * incrementalUpdate appends each object and notes its place in a Row, then hands the rows to
 * appendClassicSection or appendXRefStream, which both take their last keys from trailerEntries.
 * Offsets depend on how much `out` holds at that moment, so each must be taken just before its
 * bytes are appended. Rows have to be in ascending number, since runsOf joins only neighbours.
 */
#include "document/UpdateSections.h"

#include <algorithm>
#include <vector>

namespace document {
namespace {

struct Row {
  std::int64_t number = 0;
  std::int64_t offset = 0;
  std::int64_t generation = 0;
};

// A stream row has four bytes for the offset and two for the generation.
constexpr std::int64_t kMaxStreamOffset = (std::int64_t{1} << 32) - 1;
constexpr std::int64_t kMaxStreamGeneration = (std::int64_t{1} << 16) - 1;

// Throws rather than truncating. `out` is local to incrementalUpdate, so a failure hands no
// partial update to the caller.
void checkRow(const Row& row, std::int64_t maxOffset, std::int64_t maxGeneration) {
  if (row.offset < 0 || row.offset > maxOffset || row.generation < 0 || row.generation > maxGeneration)
    throw UpdateFormatError("Object " + std::to_string(row.number) +
                            " does not fit the file's cross-reference format, so an incremental update cannot be "
                            "appended.");
}

// Runs of consecutive numbers: (first number, count).
std::vector<std::pair<std::int64_t, std::int64_t>> runsOf(const std::vector<Row>& rows) {
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  for (const Row& row : rows) {
    // Numbers 3, 4 and 7 give (3, 2) and (7, 1): 3 + 1 equals 4, but 3 + 2 is not 7.
    if (!runs.empty() && runs.back().first + runs.back().second == row.number)
      ++runs.back().second;
    else
      runs.emplace_back(row.number, 1);
  }
  return runs;
}

// `out` follows `start` bytes of the file: its offsets count those too.
std::int64_t fileOffset(std::int64_t start, const Bytes& out) { return start + static_cast<std::int64_t>(out.size()); }

void appendClassicSection(Bytes& out, std::int64_t start, const std::vector<Row>& rows,
                          const objects::PDFGraph& graph, std::int64_t size) {
  for (const Row& row : rows) checkRow(row, kMaxClassicOffset, kMaxClassicGeneration);
  // Taken before "xref" is written, because startxref must point at that keyword.
  const std::int64_t sectionOffset = fileOffset(start, out);
  appendText(out, "xref\n");
  // Runs on across the subsections, as the rows lie in one list while each run counts from zero.
  std::size_t next = 0;
  for (const auto& [first, count] : runsOf(rows)) {
    appendText(out, std::to_string(first) + " " + std::to_string(count) + "\n");
    for (std::int64_t k = 0; k < count; ++k, ++next)
      appendText(out, classicRow(rows[next].offset, rows[next].generation, true));
  }
  appendText(out, "trailer\n<< " + trailerEntries(graph, size) + " >>\nstartxref\n" +
                      std::to_string(sectionOffset) + "\n%%EOF\n");
}

void appendXRefStream(Bytes& out, std::int64_t start, std::vector<Row> rows, const objects::PDFGraph& graph,
                      std::int64_t number) {
  const std::int64_t streamOffset = fileOffset(start, out);
  // The stream is an object too and lists itself, at the offset where its own header is about to
  // start.
  rows.push_back({number, streamOffset, 0});
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
  for (const Row& row : rows) checkRow(row, kMaxStreamOffset, kMaxStreamGeneration);

  Bytes data;
  // One byte of type, four of offset and two of generation, as /W [1 4 2] declares.
  data.reserve(rows.size() * 7);
  for (const Row& row : rows) {
    // Type 1 marks an object that stands in the file uncompressed.
    data.push_back(1);
    // High byte first: offset 74565 (hexadecimal 12345) becomes 00 01 23 45.
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(row.offset >> shift));
    data.push_back(static_cast<std::uint8_t>(row.generation >> 8));
    data.push_back(static_cast<std::uint8_t>(row.generation));
  }
  std::string index;
  for (const auto& [first, count] : runsOf(rows)) {
    if (!index.empty()) index += ' ';
    index += std::to_string(first) + " " + std::to_string(count);
  }
  // /Size is one above the highest object number, and that is this stream's own. No /Filter is
  // written, so /Length is the plain size of the rows.
  appendText(out, std::to_string(number) + " 0 obj\n<< /Type /XRef /W [1 4 2] /Index [" + index + "] " +
                      trailerEntries(graph, number + 1) + " /Length " + std::to_string(data.size()) +
                      " >>\nstream\n");
  out.insert(out.end(), data.begin(), data.end());
  appendText(out, "\nendstream\nendobj\nstartxref\n" + std::to_string(streamOffset) + "\n%%EOF\n");
}

}  // namespace

std::string trailerEntries(const objects::PDFGraph& graph, std::int64_t size) {
  std::string text = "/Size " + std::to_string(size) + " /Root " + std::to_string(graph.root()) + " 0 R /Prev " +
                     std::to_string(graph.startxref());
  // The newest trailer is the one readers start from, so an encrypted file must name its
  // encryption dictionary again here.
  if (graph.encryptID()) text += " /Encrypt " + std::to_string(*graph.encryptID()) + " 0 R";
  if (graph.infoID()) text += " /Info " + std::to_string(*graph.infoID()) + " 0 R";
  if (graph.idToken() && !graph.idToken()->empty()) {
    text += " /ID ";
    text.append(graph.idToken()->begin(), graph.idToken()->end());
  }
  return text;
}

Bytes incrementalUpdate(ByteView original, const NewObjectTable& table, const objects::PDFGraph& graph) {
  const auto start = static_cast<std::int64_t>(original.size());
  // Only an estimate for the reservation; a low one costs a reallocation, nothing else.
  std::size_t total = 1 + 256 + table.size() * 24;
  for (const auto& [number, bytes] : table) total += bytes.size();
  Bytes out;
  out.reserve(total);
  // Puts the first object on a line of its own. The added byte counts in the offsets: after 1000
  // bytes without a final line feed, the first object starts at 1001.
  if (!original.empty() && original.back() != '\n') out.push_back('\n');

  std::vector<Row> rows;
  // One extra place for the row a cross-reference stream adds for itself.
  rows.reserve(table.size() + 1);
  for (const auto& [number, bytes] : table) {
    // The generation comes from the object's own header, so row and object agree.
    rows.push_back({number, fileOffset(start, out), generationFromHeader(bytes)});
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // The map is ordered by number, so its last key is the highest.
  const std::int64_t largest = table.empty() ? 0 : table.rbegin()->first;
  if (graph.usesXRefStream()) {
    // Never a number an existing object or one of this update's objects already has.
    const std::int64_t number = std::max({graph.size(), graph.maxID() + 1, largest + 1});
    appendXRefStream(out, start, std::move(rows), graph, number);
  } else {
    appendClassicSection(out, start, rows, graph, std::max(graph.size(), largest + 1));
  }
  return out;
}

}  // namespace document
