/*
 * Drives the document controller through opening, naming, saving, copying, reverting, closing and
 * quitting, with real files in the fixture's folder. A test first sets the answers the prompts
 * will give, such as save paths and close answers, then makes the call and checks which questions
 * and errors were recorded. A save writes savedBytes, or fails while failWrites is set, so the
 * file's bytes show whether it took place. Saves finish later on the main thread, so their results
 * are kept in an optional and waited for; paths without a write are checked right after the call.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>

#include <filesystem>

#include "ControllerFixture.h"
#include "document/PDFFileDocument.h"
#include "document/RAVAvidirError.h"
#include "platform/pdf/Document.h"

namespace documenttest {
namespace {

namespace fs = std::filesystem;
using Answer = document::DocumentPrompts::CloseAnswer;
using document::PDFFileDocument;

class DocumentController : public ControllerFixture {
 protected:
  // The mark makes the content of each fixture recognisable, so a test can tell by the bytes
  // whether a file is still the one written here. A failed open is reported with the recorded
  // errors but still returns null to the caller.
  PDFFileDocument* openFixture(const std::string& name, int mark = 1) {
    testsupport::writeBytes(file(name), markedPdf(mark));
    PDFFileDocument* document = controller->openFile(qfile(name));
    EXPECT_NE(document, nullptr) << prompts.errors.join("\n").toStdString();
    return document;
  }
};

TEST_F(DocumentController, NamesNewAndOpenedDocuments) {
  PDFFileDocument* first = controller->newDocument();
  PDFFileDocument* second = controller->newDocument();
  EXPECT_EQ(controller->displayName(first), "Untitled PDF");
  EXPECT_EQ(controller->displayName(second), "Untitled PDF 2");
  EXPECT_TRUE(controller->filePath(first).isEmpty());
  EXPECT_EQ(first->pdf()->pageCount(), 1);
  PDFFileDocument* opened = openFixture("Świadectwo ucznia.pdf");
  EXPECT_EQ(controller->displayName(opened), QString::fromUtf8("Świadectwo ucznia.pdf"));
  // A name freed by closing is given again.
  controller->close(first);
  // "Untitled PDF 2" is still open at this point, so the new document takes the free plain name
  // and not a third number.
  EXPECT_EQ(controller->displayName(controller->newDocument()), "Untitled PDF");
}

TEST_F(DocumentController, OneDocumentPerFile) {
  QSignalSpy activations(controller.get(), &document::DocumentController::activationRequested);
  PDFFileDocument* document = openFixture("Form.pdf");
  // The link's target is relative and is resolved from the link's own folder, so it leads to the
  // Form.pdf beside it.
  fs::create_symlink("Form.pdf", file("link.pdf"));
  EXPECT_EQ(controller->openFile(qfile("Form.pdf")), document);
  EXPECT_EQ(controller->openFile(qfile("link.pdf")), document);
  EXPECT_EQ(controller->openFile(QString::fromStdString(folder + "/./Form.pdf")), document);
  EXPECT_EQ(controller->documents().size(), 1u);
  // The spy was there before the first open, so 3 stands for the three repeated opens: the same
  // path, the link and the path with "/./". The first open asks for no activation.
  EXPECT_EQ(activations.count(), 3);
}

TEST_F(DocumentController, ContentDecidesWhatOpens) {
  // A PDF under any name opens; anything else does not, whatever its name.
  testsupport::writeBytes(file("notes.txt"), markedPdf(2));
  EXPECT_NE(controller->openFile(qfile("notes.txt")), nullptr);
  testsupport::writeBytes(file("fake.pdf"), core::bytesOf("this is not a PDF at all"));
  EXPECT_EQ(controller->openFile(qfile("fake.pdf")), nullptr);
  EXPECT_EQ(controller->openFile(qfile("missing.pdf")), nullptr);
  EXPECT_EQ(prompts.errors, (QStringList{"fake.pdf: This file is not a valid PDF.",
                                         "missing.pdf: This file could not be read."}));
  // Only notes.txt is open; the two refused files left no document behind.
  EXPECT_EQ(controller->documents().size(), 1u);
}

TEST_F(DocumentController, SavesOnTheWorkerAndCompletesOnTheMainThread) {
  PDFFileDocument* document = openFixture("Form.pdf");
  document->markEdited();
  // These bytes differ from the fixture's mark 1, so finding them in the file proves that the save
  // replaced it.
  savedBytes = markedPdf(7);
  EXPECT_TRUE(saveAndWait(document));
  EXPECT_TRUE(*jobRanOffMainThread);
  EXPECT_TRUE(completionOnMainThread);
  EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), savedBytes);
  EXPECT_FALSE(document->isEdited());
  EXPECT_FALSE(controller->isSaving(document));
  EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(DocumentController, FailedWriteLeavesTheFileAndTheEditMark) {
  PDFFileDocument* document = openFixture("Form.pdf", 1);
  document->markEdited();
  savedBytes = markedPdf(8);
  *failWrites = true;
  EXPECT_FALSE(saveAndWait(document));
  EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), markedPdf(1));
  EXPECT_TRUE(document->isEdited());
  EXPECT_EQ(prompts.errors, QStringList{"Form.pdf: The PDF could not be written."});
  // Form.pdf has to be the first and only entry of the folder, so a failed write may not leave a
  // partial or temporary file beside it.
  EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "Form.pdf");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(DocumentController, SaveAsAddsTheExtensionAndAsksAgainAboutTheFinalName) {
  PDFFileDocument* document = controller->newDocument();
  savedBytes = markedPdf(3);

  // The dialog proposes the untitled name with the extension.
  prompts.savePaths = {qfile("Raport")};
  // The document has no file yet, so a plain save has to go through the dialog. The typed "Raport"
  // becomes "Raport.pdf", which does not exist, so no overwrite question follows.
  EXPECT_TRUE(saveAndWait(document));
  // value(0) gives an empty string if no path was proposed, so the check fails without an
  // out-of-range access.
  EXPECT_EQ(prompts.proposedPaths.value(0).section('/', -1), "Untitled PDF.pdf");
  EXPECT_EQ(controller->filePath(document), qfile("Raport.pdf"));
  EXPECT_EQ(controller->displayName(document), "Raport.pdf");
  EXPECT_EQ(testsupport::readBytes(file("Raport.pdf")), savedBytes);
  EXPECT_TRUE(prompts.overwriteQuestions.isEmpty());

  // "a.txt" becomes "a.txt.pdf"; that file exists, so the user is asked about it.
  testsupport::writeBytes(file("a.txt.pdf"), markedPdf(4));
  PDFFileDocument* other = controller->newDocument();
  prompts.overwrite = false;
  prompts.savePaths = {qfile("a.txt")};
  EXPECT_FALSE(saveAndWait(other));
  EXPECT_EQ(prompts.overwriteQuestions, QStringList{qfile("a.txt.pdf")});
  EXPECT_EQ(testsupport::readBytes(file("a.txt.pdf")), markedPdf(4));
  // Refusing the overwrite ends the save, and the document stays untitled instead of taking the
  // path it did not write.
  EXPECT_TRUE(controller->filePath(other).isEmpty());

  prompts.overwrite = true;
  prompts.savePaths = {qfile("a.txt")};
  EXPECT_TRUE(saveAndWait(other));
  EXPECT_EQ(testsupport::readBytes(file("a.txt.pdf")), savedBytes);
  EXPECT_FALSE(fs::exists(file("a.txt")));

  // A name the dialog itself checked is not asked about twice.
  prompts.savePaths = {qfile("a.txt.pdf")};
  // The document already has a file, so the second argument is needed to bring up the dialog
  // again. The typed name already ends in ".pdf", so the final path is the one the dialog saw.
  EXPECT_TRUE(saveAndWait(other, true));
  // The two questions are the refused and the accepted one for "a.txt"; the last save added none.
  EXPECT_EQ(prompts.overwriteQuestions.size(), 2);

  // Save As proposes the document's own file; a cancelled dialog changes nothing.
  EXPECT_FALSE(saveAndWait(document, true));
  EXPECT_EQ(prompts.proposedPaths.last(), qfile("Raport.pdf"));
}

TEST_F(DocumentController, SaveCopyWritesWithoutMovingTheDocument) {
  PDFFileDocument* document = openFixture("Form.pdf");
  prompts.savePaths = {qfile("Exported")};
  std::optional<bool> result;
  // The bytes of a copy come from the function passed in, not from savedBytes, and no document is
  // passed at all. That is why the open document keeps its path.
  controller->saveCopy("Exported.pdf", [] { return markedPdf(9); }, [&](bool ok) { result = ok; });
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_EQ(prompts.proposedPaths, QStringList{qfile("Exported.pdf")});
  EXPECT_EQ(testsupport::readBytes(file("Exported.pdf")), markedPdf(9));
  EXPECT_EQ(controller->filePath(document), qfile("Form.pdf"));
}

TEST_F(DocumentController, RevertReplacesTheDocumentByItsFile) {
  PDFFileDocument* document = openFixture("Form.pdf");
  // The document now has two pages and its file one, so the page count after the revert shows
  // which of them is in use.
  document->pdf()->insertBlankPage(1);
  document->markEdited();
  QSignalSpy replaced(controller.get(), &document::DocumentController::documentReplaced);
  // The result is read without waiting, so a revert has to complete before the call returns. A
  // completion that never came counts as false too.
  const auto revert = [&](PDFFileDocument* reverting) {
    std::optional<bool> result;
    controller->revertToSaved(reverting, [&](bool ok) { result = ok; });
    return result.value_or(false);
  };
  prompts.revert = false;
  EXPECT_FALSE(revert(document));
  prompts.revert = true;
  EXPECT_TRUE(revert(document));
  ASSERT_EQ(replaced.count(), 1);
  // The second signal argument is the replacement. After a revert the controller lists only this
  // pointer, so code that held the old one has to switch to it.
  auto* reverted = replaced.at(0).at(1).value<PDFFileDocument*>();
  EXPECT_EQ(controller->documents(), std::vector<PDFFileDocument*>{reverted});
  EXPECT_EQ(reverted->pdf()->pageCount(), 1);
  EXPECT_FALSE(reverted->isEdited());
  EXPECT_EQ(controller->displayName(reverted), "Form.pdf");
  // An untitled document has nothing to revert to.
  EXPECT_FALSE(revert(controller->newDocument()));
}

TEST_F(DocumentController, ClosingAnEditedDocumentAsks) {
  QSignalSpy closed(controller.get(), &document::DocumentController::documentClosed);
  PDFFileDocument* clean = openFixture("clean.pdf");
  std::optional<bool> result;
  controller->close(clean, [&](bool ok) { result = ok; });
  // An unedited document closes within the call, without a question.
  EXPECT_TRUE(result.value_or(false));
  EXPECT_TRUE(prompts.closeQuestions.isEmpty());

  // Cancel keeps it open and edited.
  PDFFileDocument* document = openFixture("Form.pdf", 1);
  document->markEdited();
  prompts.closeAnswers = {Answer::cancel};
  controller->close(document, [&](bool ok) { result = ok; });
  EXPECT_FALSE(*result);
  EXPECT_EQ(prompts.closeQuestions, QStringList{"Form.pdf"});
  EXPECT_EQ(controller->documents().size(), 1u);
  EXPECT_TRUE(document->isEdited());

  // Don't Save discards: closed, the file as it was.
  prompts.closeAnswers = {Answer::dontSave};
  controller->close(document, [&](bool ok) { result = ok; });
  EXPECT_TRUE(*result);
  EXPECT_TRUE(controller->documents().empty());
  EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), markedPdf(1));
  // One signal is for clean.pdf and one for the discarded Form.pdf; the cancelled close sent none.
  EXPECT_EQ(closed.count(), 2);

  // Save writes, then closes.
  document = openFixture("Form.pdf", 1);
  document->markEdited();
  savedBytes = markedPdf(5);
  prompts.closeAnswers = {Answer::save};
  // The value left from the previous close would end the wait below at once, before the save had
  // finished.
  result.reset();
  controller->close(document, [&](bool ok) { result = ok; });
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_TRUE(controller->documents().empty());
  EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), savedBytes);
}

TEST_F(DocumentController, CloseStaysOpenWhenTheSaveDoesNotHappen) {
  // Untitled: Save opens the dialog, which the user cancels.
  PDFFileDocument* untitled = controller->newDocument();
  untitled->markEdited();
  prompts.closeAnswers = {Answer::save};
  std::optional<bool> result;
  controller->close(untitled, [&](bool ok) { result = ok; });
  // The fallback is true, so a completion that was never called fails this check just as a
  // reported success would.
  EXPECT_FALSE(result.value_or(true));
  EXPECT_EQ(controller->documents().size(), 1u);

  // A failed write keeps the document open and edited.
  PDFFileDocument* document = openFixture("Form.pdf", 1);
  document->markEdited();
  *failWrites = true;
  prompts.closeAnswers = {Answer::save};
  result.reset();
  controller->close(document, [&](bool ok) { result = ok; });
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  // Both the untitled document and Form.pdf are still open after their failed closes.
  EXPECT_EQ(controller->documents().size(), 2u);
  EXPECT_TRUE(document->isEdited());
  EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), markedPdf(1));
}

TEST_F(DocumentController, CloseWaitsForASaveInFlight) {
  PDFFileDocument* document = openFixture("Form.pdf", 1);
  document->markEdited();
  // About one megabyte of padding (1 << 20 bytes) gives the worker more to write while the close
  // is requested.
  savedBytes = markedPdf(6, std::string(1 << 20, 'x'));
  std::optional<bool> saved, closed;
  controller->save(document, [&](bool ok) { saved = ok; });
  controller->close(document, [&](bool ok) { closed = ok; });
  // The close may not complete while the save is pending; it becomes possible only once the event
  // loop runs in waitFor.
  EXPECT_FALSE(closed.has_value());
  ASSERT_TRUE(waitFor([&] { return closed.has_value(); }));
  EXPECT_TRUE(saved.value_or(false));
  EXPECT_TRUE(*closed);
  // The close is decided after the save has cleared the edit mark, so there is nothing left to ask
  // about, although the document was edited when close was called.
  EXPECT_TRUE(prompts.closeQuestions.isEmpty());
  EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), savedBytes);
}

TEST_F(DocumentController, QuitAsksForEachEditedDocument) {
  PDFFileDocument* first = openFixture("first.pdf", 1);
  openFixture("clean.pdf", 2);
  PDFFileDocument* second = openFixture("second.pdf", 3);
  first->markEdited();
  second->markEdited();

  std::optional<bool> mayQuit;
  // The first answer lets the quit go on to the second document, whose cancel stops it. clean.pdf
  // is never asked about.
  prompts.closeAnswers = {Answer::dontSave, Answer::cancel};
  controller->quit([&](bool ok) { mayQuit = ok; });
  ASSERT_TRUE(waitFor([&] { return mayQuit.has_value(); }));
  EXPECT_FALSE(*mayQuit);
  EXPECT_EQ(prompts.closeQuestions, (QStringList{"first.pdf", "second.pdf"}));

  prompts.closeQuestions.clear();
  savedBytes = markedPdf(10);
  prompts.closeAnswers = {Answer::save, Answer::dontSave};
  mayQuit.reset();
  controller->quit([&](bool ok) { mayQuit = ok; });
  ASSERT_TRUE(waitFor([&] { return mayQuit.has_value(); }));
  EXPECT_TRUE(*mayQuit);
  // first.pdf is asked about again, so the Don't Save given in the cancelled quit neither closed
  // it nor cleared its edit mark.
  EXPECT_EQ(prompts.closeQuestions, (QStringList{"first.pdf", "second.pdf"}));
  EXPECT_EQ(testsupport::readBytes(file("first.pdf")), savedBytes);
  EXPECT_EQ(testsupport::readBytes(file("second.pdf")), markedPdf(3));

  // A failed save stops the quit.
  *failWrites = true;
  prompts.closeQuestions.clear();
  prompts.closeAnswers = {Answer::save};
  mayQuit.reset();
  controller->quit([&](bool ok) { mayQuit = ok; });
  ASSERT_TRUE(waitFor([&] { return mayQuit.has_value(); }));
  EXPECT_FALSE(*mayQuit);
  // first.pdf was saved in the previous round and is no longer edited. second.pdf was only
  // answered with Don't Save, so it alone still needs an answer.
  EXPECT_EQ(prompts.closeQuestions, QStringList{"second.pdf"});
}

}  // namespace
}  // namespace documenttest
