// The document system with the document's own saver: what lands on disk is the original followed by the
// edits, written on the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "ControllerFixture.h"
#include "SaveFixtures.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"

namespace documenttest {
namespace {

class DocumentSystemSave : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    controller = std::make_unique<document::DocumentController>(prompts);  // the document's own saver
  }
};

TEST_F(DocumentSystemSave, EditsReachTheFileAfterTheOriginalBytes) {
  const core::Bytes original = originalWithTextBox();
  testsupport::writeBytes(file("Lista klasy.pdf"), original);
  document::PDFFileDocument* document = controller->openFile(qfile("Lista klasy.pdf"));
  ASSERT_NE(document, nullptr);
  editEverything(*document);

  std::optional<bool> saved;
  controller->save(document, [&](bool result) { saved = result; });
  ASSERT_TRUE(waitFor([&] { return saved.has_value(); }, 30));
  ASSERT_TRUE(*saved) << prompts.errors.join("\n").toStdString();
  EXPECT_FALSE(document->isEdited());

  const core::Bytes onDisk = testsupport::readBytes(file("Lista klasy.pdf"));
  ASSERT_GT(onDisk.size(), original.size());
  EXPECT_TRUE(std::equal(original.begin(), original.end(), onDisk.begin()));
  const auto pages = qpdfPages(file("Lista klasy.pdf"));
  if (!pages) GTEST_SKIP() << "qpdf is not available";
  ASSERT_EQ(pages->size(), 4u);  // one deleted, an image page and a merged page added
  EXPECT_EQ((*pages)[1].rotate, 90);
  EXPECT_TRUE((*pages)[2].hasImage);
}

}  // namespace
}  // namespace documenttest
