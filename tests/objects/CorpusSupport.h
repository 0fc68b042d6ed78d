#pragma once
// Corpus helpers shared by the object layer's corpus tests: the file list, passwords and the answers of
// the external readers (qpdf, mutool) that the tests compare with.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace objects::testing {

struct CorpusFile {
  std::string name;
  std::string path;
  bool damaged = false;
  std::string userPassword;
  // The MANIFEST's byte scan of the sections, newest first: "table", "hybrid", "stream W[1 2 1] P12" ...
  std::vector<std::string> sections;
  std::string encryption;
};

std::vector<CorpusFile> corpusFiles();

// What `qpdf --show-object=trailer` says.
struct QpdfTrailer {
  std::optional<std::int64_t> root;
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> encrypt;
  std::optional<std::int64_t> info;
  std::vector<std::string> idHex;  // lower-case hex of each /ID string
  bool xrefStream = false;
};
std::optional<QpdfTrailer> qpdfTrailer(const CorpusFile& file);

// What `qpdf --show-xref` says: object number -> (uncompressed?, offset or stream, generation or index).
struct QpdfEntry {
  bool compressed = false;
  std::int64_t first = 0;   // offset, or the object stream
  std::int64_t second = 0;  // generation, or the index
};
std::map<std::int64_t, QpdfEntry> qpdfXRef(const CorpusFile& file);

// Page object numbers in document order from `mutool show FILE pages`.
std::vector<std::int64_t> mutoolPages(const std::string& path, const std::string& password = "");

}  // namespace objects::testing
