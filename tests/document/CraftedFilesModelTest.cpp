// The crafted files through the document model and the document system: each opens with the pages its tree
// reaches or gives its user error, and what the model does next never meets a MuPDF error.

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "ControllerFixture.h"
#include "DocumentFixtures.h"
#include "document/PDFFileDocument.h"
#include "document/RAVAvidirError.h"
#include "document/RegularFileContents.h"
#include "platform/core/InputLimits.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/CraftedFiles.h"

namespace documenttest {
namespace {

// FAIL and ASSERT_EQ return from the whole test, so the first file that is refused or has the
// wrong page count ends the loop. SCOPED_TRACE puts that file's name into the message.
TEST(CraftedFilesModel, OpenWithTheReachablePagesAndTakeValues) {
  ensureApplication();
  for (const auto& crafted : testsupport::craftedFiles()) {
    SCOPED_TRACE(crafted.name);
    std::unique_ptr<document::PDFFileDocument> document;
    try {
      document = document::PDFFileDocument::initWithData(crafted.bytes);
    } catch (const document::UserError& error) {
      FAIL() << "refused: " << error.what();
    }
    ASSERT_EQ(document->pdf()->pageCount(), crafted.reachablePages);
    EXPECT_TRUE(document->formIndex().formSlots.empty());
    // The form index has no slots, so this value has no field to go to. Merging it and then asking
    // each page for its draw operations must still not throw.
    document->mergeFieldValues({{QStringLiteral("Name"), QStringLiteral("Zażółć")}});
    for (int i = 0; i < document->pdf()->pageCount(); ++i) {
      EXPECT_TRUE(document->pdf()->page(i));
      document->nameDrawOps(i);
    }
    document->goToPage(crafted.reachablePages, false);  // past the end
    EXPECT_FALSE(document->makeSaveSnapshot().base->empty());
    // Steps posted by goToPage and the merge run here, while the document is still alive; it is
    // destroyed at the end of this iteration.
    runOneTurn();
  }
}

TEST(CraftedFilesModel, WhatNoRepairOpensIsNotAValidPdf) {
  ensureApplication();
  // The root names no page tree at all, and the bytes after the header are no PDF.
  for (const std::string& bytes : {std::string("%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n"),
                                  std::string("%PDF-1.7\n") + std::string(300, '\xff')}) {
    try {
      // The call has to throw before ADD_FAILURE is reached. That macro does not end the test, so
      // the second input is tried even if the first one opens.
      document::PDFFileDocument::initWithData(core::bytesOf(bytes));
      ADD_FAILURE() << "opened";
    } catch (const document::UserError& error) {
      EXPECT_EQ(error.error(), document::RAVAvidirError::notAPDF);
    }
  }
}

TEST(RegularFileContents, RefusesWhatIsNotARegularFileOrTooLarge) {
  testsupport::TempDir folder;
  const std::string pdf = folder.file("one.pdf");
  testsupport::writeBytes(pdf, markedPdf(1));
  // A readable regular file comes first, so the refusals below cannot pass merely because nothing
  // is ever read.
  EXPECT_EQ(document::regularFileContents(QString::fromStdString(pdf)), markedPdf(1));

  const std::string pipe = folder.file("pipe.pdf");
  // No process opens the pipe for writing, so a plain blocking open for reading would hang the
  // test here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string large = folder.file("large.pdf");
  testsupport::writeBytes(large, markedPdf(2));
  // One byte above the limit is the smallest size that has to be refused. The file still starts as
  // a valid PDF, so only its size can be the reason.
  ASSERT_EQ(::truncate(large.c_str(), core::limits::kMaxFileBytes + 1), 0);  // sparse: no disk is used
  for (const std::string& refused : {pipe, large, folder.path(), std::string("/dev/zero"), folder.file("missing.pdf")})
    EXPECT_FALSE(document::regularFileContents(QString::fromStdString(refused))) << refused;
}

class CraftedFilesController : public ControllerFixture {};

TEST_F(CraftedFilesController, OpenFileAndRevertRefuseWhatIsNotARegularFile) {
  const std::string pipe = file("pipe.pdf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(controller->openFile(QString::fromStdString(pipe)), nullptr);  // and does not wait for a writer
  EXPECT_EQ(controller->openFile(QString::fromStdString(folder)), nullptr);
  ASSERT_EQ(prompts.errors.size(), 2);
  // The message has the file's name in front of the description, so only its end is compared.
  EXPECT_TRUE(prompts.errors[0].endsWith(document::errorDescription(document::RAVAvidirError::unreadable)));

  for (const auto& crafted : testsupport::craftedFiles()) {
    testsupport::writeBytes(file(crafted.name + ".pdf"), crafted.bytes);
    auto* opened = controller->openFile(qfile(crafted.name + ".pdf"));
    ASSERT_TRUE(opened) << crafted.name;
    EXPECT_EQ(opened->pdf()->pageCount(), crafted.reachablePages) << crafted.name;
  }

  testsupport::writeBytes(file("revert.pdf"), markedPdf(1));
  auto* document = controller->openFile(qfile("revert.pdf"));
  ASSERT_TRUE(document);
  // The path has to be freed first, because mkfifo fails on an existing name. The open document's
  // path then leads to a pipe.
  ASSERT_EQ(::unlink(file("revert.pdf").c_str()), 0);
  ASSERT_EQ(::mkfifo(file("revert.pdf").c_str(), 0600), 0);
  prompts.errors.clear();
  std::optional<bool> reverted;
  controller->revertToSaved(document, [&](bool ok) { reverted = ok; });
  // No event loop turn is made, so the completion must have run before revertToSaved returned. An
  // empty optional would mean that it was never called.
  EXPECT_EQ(reverted, std::optional(false));
  EXPECT_EQ(prompts.errors.size(), 1);
}

}  // namespace
}  // namespace documenttest
