// Incremental updates of files that keep their objects in object streams behind cross-reference streams,
// and that already carry an update of their own (so their newest cross-reference section lists only a few
// objects). Every save must be a valid file, and the same input must give the same bytes every time: in a
// row, on other threads and in other processes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

using pdftest::qpdfCheck;

namespace {

constexpr int kSavesInARow = 4;
constexpr int kThreads = 4;
constexpr int kProcesses = 3;

// Catalogue, page tree, two pages and /Info packed into one object stream by qpdf, then the first page
// turned and saved as an update: an object of the object stream edited, in an update of a few objects.
core::Bytes packedFileWithOneUpdate() {
  auto document = pdf::Document::open(pdftest::buildPackedPdf(
      {
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 600] >>",
          "<< /Title (Plain) /Author (Zo\\353 \\(\\)) >>",
      },
      "/Info 5 0 R"));
  document->page(0)->setRotation(90);
  return document->writeIncremental();
}

// The number of the object stream that holds `number` in the document, 0 when none does.
int objectStreamOf(pdf::Document& document, int number) {
  return mupdf::guarded([&](fz_context* ctx) {
    const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, document.pdfDocument(), number);
    return entry && entry->type == 'o' ? static_cast<int>(entry->ofs) : 0;
  });
}

struct Edit {
  const char* name;
  std::function<void(pdf::Document&)> apply;
};

const std::vector<Edit>& edits() {
  static const std::vector<Edit> all = {
      {"nothing edited", [](pdf::Document&) {}},
      {"second page turned", [](pdf::Document& d) { d.page(1)->setRotation(180); }},
      {"title changed",
       [](pdf::Document& d) {
         auto attributes = d.attributes();
         attributes["Title"] = "\u0141\u00f3d\u017a \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1";
         d.setAttributes(attributes);
       }},
      // An edit that frees the object stream itself: the objects still stored in it must stay readable.
      {"object stream freed",
       [](pdf::Document& d) {
         const int stream = objectStreamOf(d, 2);
         ASSERT_GT(stream, 0);
         mupdf::guarded([&](fz_context* ctx) { pdf_delete_object(ctx, d.pdfDocument(), stream); });
       }},
  };
  return all;
}

// Opens `original`, applies the edit and saves `kSavesInARow` times; every save must give the same bytes.
core::Bytes editAndSave(const core::Bytes& original, const Edit& edit) {
  auto document = pdf::Document::open(original);
  edit.apply(*document);
  const core::Bytes first = document->writeIncremental();
  for (int save = 1; save < kSavesInARow; ++save) EXPECT_TRUE(document->writeIncremental() == first) << "save " << save;
  return first;
}

// The same, in a child process; the saved bytes come back through a file. Empty when the child failed.
core::Bytes editAndSaveInProcess(const core::Bytes& original, const Edit& edit, const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    int status = 1;
    try {
      testsupport::writeBytes(path, editAndSave(original, edit));
      status = ::testing::Test::HasFailure() ? 1 : 0;
    } catch (...) {
    }
    _exit(status);
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return testsupport::readBytes(path);
}

TEST(IncrementalObjectStreamTest, EverySaveIsValidAndTheSameInARowOnThreadsAndInProcesses) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const core::Bytes original = packedFileWithOneUpdate();
  {
    const auto check = qpdfCheck(original);
    ASSERT_TRUE(check.passed) << check.output;
  }
  for (const Edit& edit : edits()) {
    SCOPED_TRACE(edit.name);
    const core::Bytes saved = editAndSave(original, edit);
    EXPECT_TRUE(pdftest::startsWith(saved, original));
    const auto check = qpdfCheck(saved);
    EXPECT_TRUE(check.passed) << check.output;
    auto reopened = pdf::Document::open(saved);
    ASSERT_EQ(reopened->pageCount(), 2);
    EXPECT_EQ(reopened->page(0)->rotation(), 90);
    EXPECT_EQ(pdftest::sizeOf(reopened->page(1)->bounds(pdf::Box::media)), std::make_pair(500.f, 600.f));
    EXPECT_EQ(reopened->attributes().at("Author"), "Zo\u00eb ()");

    std::vector<core::Bytes> onThreads(kThreads);
    {
      std::vector<std::thread> threads;
      for (auto& result : onThreads) threads.emplace_back([&] { result = editAndSave(original, edit); });
      for (auto& thread : threads) thread.join();
    }
    for (const auto& result : onThreads) EXPECT_TRUE(result == saved) << "a thread saved other bytes";

    testsupport::TempDir dir;
    for (int process = 0; process < kProcesses; ++process) {
      const core::Bytes result = editAndSaveInProcess(original, edit, dir.file(std::to_string(process) + ".pdf"));
      EXPECT_TRUE(result == saved) << "process " << process << " saved other bytes (" << result.size() << " bytes)";
    }
  }
}

// Nothing edited: the update is empty, so saving gives back the opened bytes.
TEST(IncrementalObjectStreamTest, SavingWithoutEditsGivesTheOpenedBytes) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const core::Bytes original = packedFileWithOneUpdate();
  auto document = pdf::Document::open(original);
  EXPECT_TRUE(document->writeIncremental() == original);
}

}  // namespace
