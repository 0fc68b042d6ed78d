#pragma once
// Builds small PDF files byte by byte for the object layer's tests: objects at known offsets, classic
// cross-reference tables and cross-reference streams, incremental sections chained by /Prev.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace objects::testing {

class PdfFixtureBuilder {
 public:
  PdfFixtureBuilder();

  // Appends raw text (for damage, comments, junk).
  void raw(const std::string& text);
  // "N G obj\n" + body + "\nendobj\n"; gives the object's offset.
  std::int64_t object(std::int64_t number, const std::string& body, std::int64_t generation = 0);
  // A stream object; /Length is added to `dictionaryEntries` (the text between << and >>).
  std::int64_t streamObject(std::int64_t number, const std::string& dictionaryEntries, const std::string& data);

  // A classic table of the objects written since the last section, then "trailer" and the dictionary
  // (its /Size and /Prev are written by the caller in `trailerEntries`). Gives the offset of "xref".
  std::int64_t classicSection(const std::string& trailerEntries);
  // A cross-reference stream object numbered `number` listing the objects since the last section and
  // itself, with the widths W, optionally Flate-compressed. Gives its offset.
  std::int64_t streamSection(std::int64_t number, const std::string& trailerEntries, std::vector<int> widths = {1, 4, 2},
                             bool compress = true);
  // An entry for `number` at any offset (several numbers may share one object).
  void uncompressedEntry(std::int64_t number, std::int64_t offset);
  // Entries of object-stream members for the next stream section: number -> (stream, index).
  void compressedEntry(std::int64_t number, std::int64_t objectStream, std::int64_t index);

  // An object stream numbered `number` holding the members (number, value) in order; their entries go
  // to the next stream section. `headerNumbers` overrides the pairs written in the header.
  void objectStream(std::int64_t number, const std::vector<std::pair<std::int64_t, std::string>>& members,
                    std::optional<std::string> headerNumbers = std::nullopt);

  void startxref(std::int64_t offset);
  std::int64_t size() const { return static_cast<std::int64_t>(text_.size()); }
  core::Bytes bytes() const { return core::bytesOf(text_); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> pending_;  // number -> (offset, generation)
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> pendingCompressed_;
};

// A one-page form: catalog 1, pages 2, page 3 whose content stream is 4, text widget 5 named "Name"
// with the value "value" and /DA "/Helv 12 Tf 0 g".
core::Bytes formPdf();
inline const std::string kFormPageContent = "BT /Helv 12 Tf 72 720 Td (Hello) Tj ET";

// A minimal unencrypted document: catalog 1, pages 2, `pageCount` pages from 3 on, one classic table.
core::Bytes minimalPdf(int pageCount = 1);

}  // namespace objects::testing
