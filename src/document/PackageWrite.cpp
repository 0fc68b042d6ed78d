#include <set>

#include "document/FallbackPackage.h"
#include "document/PackageCheck.h"
#include "document/PackageScanner.h"
#include "document/UpdateFormat.h"
#include "objects/Syntax.h"
#include "platform/core/InputLimits.h"
#include "platform/core/Numbers.h"

namespace document::PDFWriting::FendryPackage {
namespace {

using ClassicPDF::Entry;
using ClassicPDF::XRefTable;

// The largest object number readers accept (MuPDF's own limit); a table claiming more would only make a
// package of gigabytes of free rows that nobody opens.
constexpr std::int64_t kMaxObjectNumber = 8'388'607;

// The trailer that follows a table: from its tail up to the next "startxref".
std::int64_t trailerEnd(ByteView bytes, const XRefTable& table) {
  const std::int64_t end = ClassicPDF::find(bytes, "startxref", table.tail);
  return end < 0 ? static_cast<std::int64_t>(bytes.size()) : end;
}

// Every object of the visible PDF, newest row winning: the package's trailer has no /Prev, so rows that
// only older tables of an updated file hold must be carried into the package's own table. Nothing when a
// table of the chain cannot be read (a cross-reference stream, a damaged row).
std::optional<std::map<std::int64_t, Entry>> reachableEntries(ByteView visible, const XRefTable& newest) {
  std::map<std::int64_t, Entry> entries = newest.entries;
  std::set<std::int64_t> seen{newest.offset};
  const XRefTable* table = &newest;
  XRefTable older;
  for (int step = 0; step < core::limits::kMaxChainedXRefTables; ++step) {
    const auto prev = ClassicPDF::trailerValue("Prev", visible, table->tail, trailerEnd(visible, *table));
    if (!prev) return entries;
    const auto offset = objects::decimalInteger(*prev);
    if (!offset || !seen.insert(*offset).second) return std::nullopt;
    auto read = ClassicPDF::readXRefTableAt(visible, *offset);
    if (!read) return std::nullopt;
    older = std::move(*read);
    entries.insert(older.entries.begin(), older.entries.end());  // keeps the newer rows
    table = &older;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Bytes> write(ByteView formJson, ByteView templateBytes, ByteView visible) {
  const auto table = ClassicPDF::readXRefTable(visible);
  if (!table) return std::nullopt;
  const std::int64_t end = trailerEnd(visible, *table);
  // Dropping /Encrypt would leave the visible pages' encrypted strings and streams unreadable to others.
  if (ClassicPDF::trailerValue("Encrypt", visible, table->tail, end)) return std::nullopt;
  const auto root = ClassicPDF::trailerValue("Root", visible, table->tail);
  if (!root) return std::nullopt;
  const auto info = ClassicPDF::trailerValue("Info", visible, table->tail);
  const auto entries = reachableEntries(visible, *table);
  if (!entries || entries->empty()) return std::nullopt;
  const std::int64_t o = entries->rbegin()->first;
  if (o < 0 || o > kMaxObjectNumber - 3) return std::nullopt;

  Bytes out(visible.begin(), visible.begin() + table->offset);
  const std::int64_t templateOffset = embeddedFileObject(o + 1, templateBytes, "RAVAvidirTemplate", out);
  const std::int64_t formOffset = embeddedFileObject(o + 2, formJson, "RAVAvidirForm", out);
  const auto packageOffset = static_cast<std::int64_t>(out.size());
  appendText(out, core::formatInteger(o + 3) + " 0 obj\n<< /Type /RAVAvidirPackage /Version 3 /Template " +
                      core::formatInteger(o + 1) + " 0 R /Form " + core::formatInteger(o + 2) + " 0 R >>\nendobj\n");

  const auto xrefOffset = static_cast<std::int64_t>(out.size());
  std::string section = "xref\n0 " + core::formatInteger(o + 4) + "\n";
  section.reserve(section.size() + static_cast<std::size_t>(o + 4) * 20);
  for (std::int64_t i = 0; i <= o; ++i) {
    const auto row = entries->find(i);
    if (row == entries->end()) {
      section += classicRow(0, 65535, false);
      continue;
    }
    if (row->second.offset < 0 || row->second.offset > kMaxClassicOffset || row->second.generation < 0 ||
        row->second.generation > kMaxClassicGeneration)
      return std::nullopt;
    section += classicRow(row->second.offset, row->second.generation, row->second.inUse);
  }
  if (packageOffset > kMaxClassicOffset) return std::nullopt;
  for (const std::int64_t offset : {templateOffset, formOffset, packageOffset}) section += classicRow(offset, 0, true);
  section += "trailer\n<< /Size " + core::formatInteger(o + 4) + " /Root " + *root;
  if (info) section += " /Info " + *info;
  section += " >>\nstartxref\n" + core::formatInteger(xrefOffset) + "\n%%EOF\n";
  appendText(out, section);

  if (!opensCleanlyWithPages(out)) return std::nullopt;
  return out;
}

}  // namespace document::PDFWriting::FendryPackage
