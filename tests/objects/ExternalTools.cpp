/*
 * Runs qpdf on bytes held in memory by way of a temporary directory, and appends incremental
 * updates to a file without qpdf. Tests combine them: a file is made with qpdfRewrite(), extended
 * with appendUpdate() and read back with qpdfShow().
 */
#include "objects/ExternalTools.h"

#include "support/TestSupport.h"

namespace objects::testing {

std::optional<core::Bytes> qpdfRewrite(const core::Bytes& input, const std::vector<std::string>& options) {
  if (!testsupport::haveTool("qpdf")) return std::nullopt;
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), input);
  std::vector<std::string> argv = {"qpdf"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {dir.file("in.pdf"), dir.file("out.pdf")});
  const auto result = testsupport::run(argv);
  // Exit code 3 means that qpdf succeeded with warnings, so the output file exists and is used.
  if (result.exitCode != 0 && result.exitCode != 3) return std::nullopt;
  return testsupport::readBytes(dir.file("out.pdf"));
}

std::optional<std::string> qpdfShow(const core::Bytes& file, const std::vector<std::string>& arguments) {
  if (!testsupport::haveTool("qpdf")) return std::nullopt;
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("file.pdf"), file);
  std::vector<std::string> argv = {"qpdf"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(dir.file("file.pdf"));
  const auto result = testsupport::run(argv);
  if (result.exitCode != 0 && result.exitCode != 3) return std::nullopt;
  return result.out;
}

// Objects are written as given, with generation 0; in an encrypted file the caller must already
// have encrypted their strings and streams for that number and generation. The original bytes stay
// in front untouched, so the old offsets remain valid.
core::Bytes appendUpdate(const PDFGraph& graph, const std::vector<std::pair<std::int64_t, core::Bytes>>& objects) {
  core::Bytes out(graph.data().begin(), graph.data().end());
  const auto append = [&out](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };
  if (!out.empty() && out.back() != '\n') append("\n");
  std::string table = "xref\n";
  std::int64_t size = graph.size();
  for (const auto& [number, body] : objects) {
    const std::string offset = std::to_string(out.size());
    // Each object gets a subsection of its own. The offset is padded to ten digits, 1234 becoming
    // 0000001234, and the CR LF ending makes the entry exactly the 20 bytes that the format
    // requires.
    table += std::to_string(number) + " 1\n" + std::string(10 - offset.size(), '0') + offset + " 00000 n\r\n";
    append(std::to_string(number) + " 0 obj\n");
    out.insert(out.end(), body.begin(), body.end());
    append("\nendobj\n");
    // /Size is one more than the highest object number, so a new object can raise it but an
    // existing one never lowers it.
    size = std::max(size, number + 1);
  }
  // Must be taken after the last object and before the table is appended, as startxref has to
  // point at "xref".
  const std::string xrefOffset = std::to_string(out.size());
  std::string trailer = "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(graph.root()) + " 0 R";
  if (graph.encryptID()) trailer += " /Encrypt " + std::to_string(*graph.encryptID()) + " 0 R";
  if (graph.infoID()) trailer += " /Info " + std::to_string(*graph.infoID()) + " 0 R";
  if (graph.idToken()) trailer += " /ID " + latin1Text(*graph.idToken());
  trailer += " /Prev " + std::to_string(graph.startxref()) + " >>\n";
  append(table + trailer + "startxref\n" + xrefOffset + "\n%%EOF\n");
  return out;
}

}  // namespace objects::testing
