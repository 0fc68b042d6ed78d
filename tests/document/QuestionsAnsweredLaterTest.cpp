// The document system's questions answered later, as the window's dialogs answer them: whatever happened to
// the document while the question was open (saved, closed, its file picked for another), the answer finds
// what is there now. Run under AddressSanitizer, a document or entry kept across the question shows up here.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "ControllerFixture.h"
#include "document/PDFFileDocument.h"

namespace documenttest {
namespace {

namespace fs = std::filesystem;
using Answer = document::DocumentPrompts::CloseAnswer;
using document::PDFFileDocument;

// While holdAnswers is set, a question waits in `prompts` until answerHeld delivers its answer.
// The tests fill in the answer just before delivering it, and so can change the document in
// between.
class QuestionsAnsweredLater : public ControllerFixture {
 protected:
  // Writes a file with marker 1, opens it and marks it edited, so that closing it raises a
  // question. The result is null if opening failed, with the reported errors in the failure
  // message.
  PDFFileDocument* editedFixture(const std::string& name) {
    testsupport::writeBytes(file(name), markedPdf(1));
    PDFFileDocument* document = controller->openFile(qfile(name));
    EXPECT_NE(document, nullptr) << prompts.errors.join("\n").toStdString();
    if (document) document->markEdited();
    return document;
  }
  // Closes at once, the question (if any) answered with Don't Save.
  void closeNow(PDFFileDocument* document) {
    // Holding is switched off for this one call so that its question is answered inside close,
    // while a question held earlier keeps waiting. It is switched on again at the end, so callers
    // go on in holding mode.
    prompts.holdAnswers = false;
    prompts.closeAnswers = {Answer::dontSave};
    // An optional tells a callback that has not run from one that reported false; the tests below
    // use it the same way.
    std::optional<bool> closed;
    controller->close(document, [&](bool ok) { closed = ok; });
    EXPECT_TRUE(closed.value_or(false));
    prompts.closeAnswers.clear();
    prompts.holdAnswers = true;
  }
};

// The close question is open; meanwhile the document is saved and closed; then the user answers.
TEST_F(QuestionsAnsweredLater, ASaveAndACloseWhileTheCloseQuestionIsOpenLeaveNoDanglingEntry) {
  for (const Answer answer : {Answer::save, Answer::dontSave, Answer::cancel}) {
    SCOPED_TRACE(static_cast<int>(answer));
    PDFFileDocument* document = editedFixture("Form.pdf");
    prompts.holdAnswers = true;
    std::optional<bool> firstClose;
    controller->close(document, [&](bool ok) { firstClose = ok; });
    ASSERT_EQ(prompts.heldCount(), 1u);
    EXPECT_FALSE(firstClose.has_value());

    // These are the bytes the next save writes. A different marker for each stage lets the file on
    // disk show which save reached it last.
    savedBytes = markedPdf(2);
    EXPECT_TRUE(saveAndWait(document));
    std::optional<bool> secondClose;
    controller->close(document, [&](bool ok) { secondClose = ok; });
    EXPECT_TRUE(secondClose.value_or(false)) << "a saved document closes without a question";
    EXPECT_TRUE(controller->documents().empty());

    // Marker 3 must not reach the disk: a late Save answer that still wrote would replace marker 2
    // and be caught below.
    savedBytes = markedPdf(3);
    prompts.closeAnswers = {answer};
    ASSERT_TRUE(prompts.answerHeld());
    waitFor([] { return false; }, 0.1);  // a write wrongly started would land now
    ASSERT_TRUE(firstClose.has_value());
    // The first close reports what the user answered: false for Cancel, and true for Save and
    // Don't Save, as the document is closed either way.
    EXPECT_EQ(*firstClose, answer != Answer::cancel);
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), markedPdf(2));
    EXPECT_TRUE(prompts.errors.isEmpty());
    prompts.holdAnswers = false;
  }
}

// The document stays open this time: a save that completes while the question is open, then Save or Don't
// Save, close the same document once.
TEST_F(QuestionsAnsweredLater, ASaveCompletingWhileTheCloseQuestionIsOpenIsFollowedByTheAnswer) {
  // Cancel is left out because the document would stay open, and this test expects it closed.
  for (const Answer answer : {Answer::save, Answer::dontSave}) {
    SCOPED_TRACE(static_cast<int>(answer));
    PDFFileDocument* document = editedFixture("Form.pdf");
    prompts.holdAnswers = true;
    std::optional<bool> closed;
    controller->close(document, [&](bool ok) { closed = ok; });
    savedBytes = markedPdf(4);
    EXPECT_TRUE(saveAndWait(document));
    // The new edit gives the answer something to decide: Save must write marker 5, while Don't
    // Save must leave marker 4 from the completed save.
    document->markEdited();  // typed into again

    savedBytes = markedPdf(5);
    prompts.closeAnswers = {answer};
    ASSERT_TRUE(prompts.answerHeld());
    // With Save the close completes after the file is written, so the callback is waited for.
    ASSERT_TRUE(waitFor([&] { return closed.has_value(); }));
    EXPECT_TRUE(*closed);
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_FALSE(controller->isSaving(document));
    EXPECT_EQ(testsupport::readBytes(file("Form.pdf")), answer == Answer::save ? markedPdf(5) : markedPdf(4));
    prompts.holdAnswers = false;
  }
}

TEST_F(QuestionsAnsweredLater, ASaveDialogAnsweredAfterItsDocumentClosedWritesNothing) {
  // A new document has no file yet, so save has to ask for a path, and that question is held.
  PDFFileDocument* untitled = controller->newDocument();
  untitled->markEdited();
  prompts.holdAnswers = true;
  std::optional<bool> saved;
  controller->save(untitled, [&](bool ok) { saved = ok; });
  ASSERT_EQ(prompts.heldCount(), 1u);
  closeNow(untitled);

  prompts.savePaths = {qfile("Late")};
  ASSERT_TRUE(prompts.answerHeld());
  waitFor([] { return false; }, 0.1);
  // The callback still runs and reports false, so whoever asked for the save is not left waiting.
  EXPECT_EQ(saved, false);
  EXPECT_FALSE(fs::exists(file("Late.pdf")));

  // The overwrite question comes after the dialog: the document closed between the two.
  testsupport::writeBytes(file("a.txt.pdf"), markedPdf(6));
  // saveAs asks for a path even though this document is unedited. Holding is still on, as closeNow
  // left it.
  untitled = controller->newDocument();
  saved.reset();
  controller->saveAs(untitled, [&](bool ok) { saved = ok; });
  // The extension is added to the typed name, not put in place of ".txt", so the path meets the
  // existing a.txt.pdf and raises the overwrite question.
  prompts.savePaths = {qfile("a.txt")};
  ASSERT_TRUE(prompts.answerHeld());
  ASSERT_EQ(prompts.overwriteQuestions, QStringList{qfile("a.txt.pdf")});
  // The overwrite question is now the held one; the next answerHeld delivers it to a save whose
  // document is gone.
  closeNow(untitled);
  ASSERT_TRUE(prompts.answerHeld());
  waitFor([] { return false; }, 0.1);
  EXPECT_EQ(saved, false);
  EXPECT_EQ(testsupport::readBytes(file("a.txt.pdf")), markedPdf(6));
}

TEST_F(QuestionsAnsweredLater, RevertConfirmedAfterASaveStartedOrTheDocumentClosedChangesNothing) {
  PDFFileDocument* document = editedFixture("Form.pdf");
  prompts.holdAnswers = true;
  std::optional<bool> reverted;
  controller->revertToSaved(document, [&](bool ok) { reverted = ok; });
  // The megabyte of padding makes the write take longer, so that it is still running when the
  // revert is confirmed.
  savedBytes = markedPdf(7, std::string(1 << 20, 'x'));
  std::optional<bool> saved;
  controller->save(document, [&](bool ok) { saved = ok; });
  ASSERT_TRUE(prompts.answerHeld());
  EXPECT_EQ(reverted, false) << "the file is being written";
  // The save must finish before the second half, which needs a document that is not being written.
  ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
  EXPECT_EQ(controller->documents(), std::vector<PDFFileDocument*>{document});

  document->markEdited();
  reverted.reset();
  // This time the document closes while the revert question is held, and the answer must report
  // false without touching it.
  controller->revertToSaved(document, [&](bool ok) { reverted = ok; });
  closeNow(document);
  ASSERT_TRUE(prompts.answerHeld());
  EXPECT_EQ(reverted, false);
  EXPECT_TRUE(controller->documents().empty());
}

TEST_F(QuestionsAnsweredLater, QuitGoesOnPastADocumentClosedWhileItsQuestionWasOpen) {
  PDFFileDocument* first = editedFixture("first.pdf");
  editedFixture("second.pdf");
  prompts.holdAnswers = true;
  std::optional<bool> mayQuit;
  controller->quit([&](bool ok) { mayQuit = ok; });
  // Quit asks about one document at a time, so second.pdf has not been asked about yet.
  ASSERT_EQ(prompts.closeQuestions, QStringList{"first.pdf"});
  closeNow(first);

  // Save is the telling answer here, since the document it refers to is closed. It must write
  // nothing, and quit must move on to the next question.
  prompts.closeAnswers = {Answer::save};
  ASSERT_TRUE(prompts.answerHeld());
  EXPECT_EQ(prompts.closeQuestions.last(), "second.pdf");
  prompts.closeAnswers = {Answer::dontSave};
  ASSERT_TRUE(prompts.answerHeld());
  ASSERT_TRUE(waitFor([&] { return mayQuit.has_value(); }));
  EXPECT_TRUE(*mayQuit);
  // Marker 1 on disk shows that neither the discarded edit nor the late Save answer changed the
  // file.
  EXPECT_EQ(testsupport::readBytes(file("first.pdf")), markedPdf(1));
}

TEST_F(QuestionsAnsweredLater, AnAnswerAfterTheDocumentSystemWentDoesNothing) {
  PDFFileDocument* document = editedFixture("Form.pdf");
  prompts.holdAnswers = true;
  bool completed = false;
  controller->close(document, [&](bool) { completed = true; });
  controller->saveCopy("Copy.pdf", [] { return markedPdf(8); }, [&](bool) { completed = true; });
  // The controller is destroyed with two questions held. `prompts` outlives it, so the answers
  // arrive at callbacks whose controller no longer exists.
  controller.reset();
  prompts.closeAnswers = {Answer::dontSave};
  prompts.savePaths = {qfile("Copy")};
  // One call for each held question, the close and then the copy. Both are delivered, but neither
  // may run its completion callback or write a file.
  EXPECT_TRUE(prompts.answerHeld());
  EXPECT_TRUE(prompts.answerHeld());
  EXPECT_FALSE(completed);
  EXPECT_FALSE(fs::exists(file("Copy.pdf")));
}

}  // namespace
}  // namespace documenttest
