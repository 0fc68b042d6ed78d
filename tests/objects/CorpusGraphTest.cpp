// The object graph over the real-world corpus: root, size and pages agree with MuPDF, every field of
// FIELDS.tsv is found by its partial name, and files outside the handler's reach are refused.
#include <gtest/gtest.h>

#include <regex>

#include "objects/CorpusSupport.h"
#include "objects/Dictionary.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/PDFGraph.h"
#include "platform/core/InputLimits.h"

namespace objects {
namespace {

using testing::CorpusFile;

// How the handler should treat a file, from the MANIFEST's qpdf encryption column.
std::optional<std::string> expectedRefusal(const CorpusFile& file) {
  // Returns the message the graph must refuse the file with, or nothing if it should open. The
  // revision is tested first, so a file of revision 5 or 6 gets that message even if its password
  // is rejected as well.
  std::smatch match;
  if (std::regex_search(file.encryption, match, std::regex(R"(R=([56]) )")))
    return "Encryption revision " + match[1].str() + " is not implemented.";
  if (file.encryption.find("empty password rejected") != std::string::npos)
    return std::string("Empty user password does not unlock this file.");
  return std::nullopt;
}

// Takes the first number after the key, which for a reference such as "/Root 12 0 R" is the object
// number 12. A key that is not found gives nullopt, which makes the comparison with the graph
// fail.
std::optional<std::int64_t> mutoolTrailerNumber(const std::string& trailer, const std::string& key) {
  std::smatch match;
  if (std::regex_search(trailer, match, std::regex("/" + key + R"( (\d+))"))) return std::stoll(match[1]);
  return std::nullopt;
}

// Goes from the catalog through its /Pages reference to the page tree. If a step is missing the
// list stays empty, which the test below expects for files with many sections.
std::vector<std::int64_t> pageIDs(PDFGraph& graph) {
  std::vector<std::int64_t> pages;
  const auto catalog = graph.object(graph.root());
  if (!catalog || !catalog->dictionary) return pages;
  if (const auto pagesID = referenceValue("Pages", *catalog->dictionary)) graph.collectPageIDs(*pagesID, pages);
  return pages;
}

TEST(CorpusGraph, OpenableFilesAgreeWithMuPdf) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("mutool")) GTEST_SKIP() << "mutool not installed";
  for (const auto& file : testing::corpusFiles()) {
    if (file.damaged || expectedRefusal(file)) continue;
    SCOPED_TRACE(file.name);
    // An optional lets the graph be built inside the assertion and still be used after it.
    std::optional<PDFGraph> graph;
    ASSERT_NO_THROW(graph.emplace(testsupport::readBytes(file.path)));
    const auto trailer = testsupport::run({"mutool", "show", file.path, "trailer"}).out;
    EXPECT_EQ(std::optional<std::int64_t>(graph->root()), mutoolTrailerNumber(trailer, "Root"));
    EXPECT_EQ(std::optional<std::int64_t>(graph->size()), mutoolTrailerNumber(trailer, "Size"));
    const auto pages = pageIDs(*graph);
    // Root and size have already been compared above, so these files do open; what is out of reach
    // is the objects behind them.
    if (file.sections.size() > static_cast<std::size_t>(core::limits::kMaxXRefSections)) {
      // The catalog and page tree of these files stand in sections older than the eighth.
      EXPECT_EQ(graph->object(graph->root()), std::nullopt);
      EXPECT_TRUE(pages.empty());
    } else {
      EXPECT_EQ(pages, testing::mutoolPages(file.path));
    }
  }
}

TEST(CorpusGraph, FieldObjectsFindEveryFieldByItsPartialName) {
  RAV_REQUIRE_CORPUS();
  std::map<std::string, std::vector<std::string>> fieldsByFile;
  for (const auto& row : testsupport::readTable("FIELDS.tsv")) fieldsByFile[row.at("file")].push_back(row.at("field_full_name"));
  for (const auto& file : testing::corpusFiles()) {
    // Files with too many sections are left out because their older objects cannot be looked up.
    if (file.damaged || expectedRefusal(file) || file.sections.size() > static_cast<std::size_t>(core::limits::kMaxXRefSections)) continue;
    SCOPED_TRACE(file.name);
    PDFGraph graph(testsupport::readBytes(file.path));
    // Indexing the map with a file that has no rows creates an empty list, so such a file only has
    // to open.
    for (const auto& fullName : fieldsByFile[file.name]) {
      // Keeps what follows the last dot, so "form.name" becomes "name"; a name without a dot is
      // used whole.
      const std::string partial = fullName.substr(fullName.rfind('.') == std::string::npos ? 0 : fullName.rfind('.') + 1);
      const auto found = graph.fieldObjects(QString::fromStdString(partial));
      EXPECT_FALSE(found.empty()) << fullName;
      // Fields under different parents may share a partial name, so several objects can be found,
      // and each must really carry that /T.
      for (std::int64_t id : found) EXPECT_EQ(graph.textValue("T", id), QString::fromStdString(partial)) << fullName;
    }
  }
}

TEST(CorpusGraph, FilesOutsideTheHandlerAreRefusedWithItsMessage) {
  RAV_REQUIRE_CORPUS();
  // Counts the files tried, so that a corpus without any refused file fails at the end instead of
  // passing with nothing checked.
  int refused = 0;
  for (const auto& file : testing::corpusFiles()) {
    const auto message = expectedRefusal(file);
    if (file.damaged || !message) continue;
    SCOPED_TRACE(file.name);
    ++refused;
    try {
      // The constructor itself has to throw, so the next line is reached only if the file was
      // wrongly accepted. An exception of another type is not caught here and fails the test.
      PDFGraph graph(testsupport::readBytes(file.path));
      ADD_FAILURE() << "opened";
    } catch (const OriginalFormSaveError& error) {
      EXPECT_EQ(error.kind(), OriginalFormSaveError::Kind::unsupportedEncryption);
      EXPECT_EQ(error.description(), *message);
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace objects
