/*
 * Builds the list of corpus files from two tables and asks qpdf or mutool about a file, picking
 * facts out of the printed text with regular expressions. The records from corpusFiles() come
 * first, since they carry the path and password that the qpdf helpers put on the command line. The
 * patterns follow the tools' output layout closely, so different spacing there reads as a missing
 * value, not as an error.
 */
#include "objects/CorpusSupport.h"

#include <regex>
#include <sstream>

namespace objects::testing {
namespace {

// In "table > hybrid" the separator is found at 5, the next part starts at 8, and two parts come
// back. An empty scan still gives one empty part, so the list is never empty and a caller may take
// its front().
std::vector<std::string> splitSections(const std::string& scan) {
  std::vector<std::string> sections;
  std::size_t start = 0;
  while (start <= scan.size()) {
    const std::size_t end = scan.find(" > ", start);
    sections.push_back(scan.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 3;
  }
  return sections;
}

std::string passwordOption(const CorpusFile& file) {
  return "--password=" + file.userPassword;
}

}  // namespace

std::vector<CorpusFile> corpusFiles() {
  std::map<std::string, std::string> passwords;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) {
    const auto user = row.find("user_password");
    // A "?" is not kept as a password; such a file gets the empty string below, like a file
    // without a row.
    if (user != row.end() && user->second != "?") passwords[row.at("file")] = user->second;
  }
  std::vector<CorpusFile> files;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    CorpusFile file;
    file.name = row.at("file");
    file.path = testsupport::corpusFile(file.name);
    file.damaged = file.name.find("-dmg-") != std::string::npos;
    file.userPassword = passwords.count(file.name) ? passwords[file.name] : "";
    file.sections = splitSections(row.at("xref_sections_newest_first(scan)"));
    file.encryption = row.at("encryption_qpdf");
    files.push_back(std::move(file));
  }
  return files;
}

std::optional<QpdfTrailer> qpdfTrailer(const CorpusFile& file) {
  const auto result = testsupport::run({"qpdf", passwordOption(file), "--show-object=trailer", file.path});
  // qpdf exits with 3 when it finished with warnings, and its output is still usable then.
  if (result.exitCode != 0 && result.exitCode != 3) return std::nullopt;
  const std::string& text = result.out;
  QpdfTrailer trailer;
  std::smatch match;
  const auto number = [&](const char* pattern) -> std::optional<std::int64_t> {
    if (std::regex_search(text, match, std::regex(pattern))) return std::stoll(match[1]);
    return std::nullopt;
  };
  trailer.root = number(R"(/Root (\d+) \d+ R)");
  trailer.size = number(R"(/Size (\d+))");
  trailer.encrypt = number(R"(/Encrypt (\d+) \d+ R)");
  trailer.info = number(R"(/Info (\d+) \d+ R)");
  if (std::regex_search(text, match, std::regex(R"(/ID \[ <([0-9a-f]*)> <([0-9a-f]*)> \])"))) {
    trailer.idHex = {match[1], match[2]};
  }
  trailer.xrefStream = std::regex_search(text, std::regex(R"(/Type /XRef\b)"));
  return trailer;
}

// The exit code is not looked at: a failed run shows up as an empty or short map, which the caller
// has to notice.
std::map<std::int64_t, QpdfEntry> qpdfXRef(const CorpusFile& file) {
  const auto result = testsupport::run({"qpdf", passwordOption(file), "--show-xref", file.path});
  std::map<std::int64_t, QpdfEntry> entries;
  std::istringstream lines(result.out);
  std::string line;
  const std::regex uncompressed(R"((\d+)/(\d+): uncompressed; offset = (\d+))");
  const std::regex compressed(R"((\d+)/(\d+): compressed; stream = (\d+), index = (\d+))");
  std::smatch match;
  while (std::getline(lines, line)) {
    // "7/0: uncompressed; offset = 1234" becomes entries[7] = {false, 1234, 0}, so the offset goes
    // before the generation although the line prints them the other way round. Lines that fit
    // neither pattern are skipped.
    if (std::regex_search(line, match, uncompressed))
      entries[std::stoll(match[1])] = {false, std::stoll(match[3]), std::stoll(match[2])};
    else if (std::regex_search(line, match, compressed))
      entries[std::stoll(match[1])] = {true, std::stoll(match[3]), std::stoll(match[4])};
  }
  return entries;
}

std::vector<std::int64_t> mutoolPages(const std::string& path, const std::string& password) {
  std::vector<std::string> argv = {"mutool", "show"};
  if (!password.empty()) argv.insert(argv.end(), {"-p", password});
  argv.insert(argv.end(), {path, "pages"});
  const auto result = testsupport::run(argv);
  std::vector<std::int64_t> pages;
  std::istringstream lines(result.out);
  std::string line;
  const std::regex page(R"(^page \d+ = (\d+) \d+ R)");
  std::smatch match;
  while (std::getline(lines, line)) {
    // "page 1 = 5 0 R" adds 5. Output without such lines, as after a failed run, gives an empty
    // list.
    if (std::regex_search(line, match, page)) pages.push_back(std::stoll(match[1]));
  }
  return pages;
}

}  // namespace objects::testing
