// Saving a document: the snapshot and its text boxes, the form update first and the fallback package with
// its log lines, edits of pages and annotations carried in an update of their own, and what other readers
// make of the saved file.

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

#include "DocumentFixtures.h"
#include "OracleReaders.h"
#include "RecordingPageImageCaches.h"
#include "SaveFixtures.h"
#include "document/WriterFixtures.h"
#include "document/FallbackPackage.h"
#include "document/PDFFileDocument.h"
#include "document/RAVAvidirError.h"
#include "forms/FormPayloadJson.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace {

using document::PDFFileDocument;
using namespace documenttest;

// The lines of the "save" category at warning level and above, from any thread.
class SaveLog {
 public:
  // Starts a capture: lines left by an earlier SaveLog are dropped before the handler goes in. The
  // lists are static because Qt takes a plain function pointer, which cannot carry an object, so
  // two captures at the same time would share them.
  SaveLog() {
    std::lock_guard lock(mutex);
    lines.clear();
    allLines.clear();
    previous = qInstallMessageHandler(&SaveLog::handler);
  }
  // Puts the replaced handler back, so the lifetime of the object is the span of the capture.
  ~SaveLog() { qInstallMessageHandler(previous); }
  // Returns a copy and leaves the list as it is; asking twice gives the same lines plus whatever
  // was logged in between.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return lines;
  }
  // Every line of every category and level.
  std::vector<std::string> everything() {
    std::lock_guard lock(mutex);
    return allLines;
  }

 private:
  // Qt calls this on whichever thread logs, and saves run on workers, hence the lock. Messages are
  // recorded and not passed on to the previous handler.
  static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::lock_guard lock(mutex);
    allLines.push_back(message.toStdString());
    // The category is matched by its ending, so a prefix before ".save" does not matter. The line
    // is already in allLines at this point, so the filter affects lines alone.
    if (type == QtDebugMsg || type == QtInfoMsg || !QByteArray(context.category).endsWith(".save")) return;
    lines.push_back(message.toStdString());
  }
  static inline std::mutex mutex;
  static inline std::vector<std::string> lines;
  static inline std::vector<std::string> allLines;
  // Not static, unlike the lists: each object restores the handler that it replaced itself.
  QtMessageHandler previous = nullptr;
};

// The size test has to come first, since std::equal walks the whole prefix and would read past the
// end of a shorter file. Two equal files count as a match.
bool startsWith(const core::Bytes& bytes, const core::Bytes& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Flattens the words of the pages into one list in page order; page and position are given up, so
// callers can ask only whether a word occurs.
std::vector<std::string> words(const std::vector<std::vector<document::testing::PlacedText>>& pages) {
  std::vector<std::string> all;
  for (const auto& page : pages)
    for (const auto& word : page) all.push_back(word.text);
  return all;
}

// Compares whole items, so "New" is found only when a reader reports it as a word of its own.
bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Adds the box straight to the platform page, which does not tell the document. Tests that go on
// to save a box added this way call newTextBoxesDidChange afterwards. The page index counts from
// zero, and the returned pointer lets the caller adjust the annotation in place.
std::shared_ptr<pdf::Annotation> addFreeText(PDFFileDocument& document, int page, const gfx::Rect& bounds,
                                             const std::string& text) {
  auto box = pdf::Annotation::create("FreeText", bounds);
  box->setContents(text);
  document.pdf()->page(page)->annotations().add(box);
  return box;
}

// Documents are opened inside the tests, since nearly each needs a different file. The fixture
// supplies the recorder, which must exist first, and a temporary directory, because the outside
// readers take a path and not bytes.
class DocumentSavingTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureApplication(); }
  RecordingPageImageCaches caches;
  testsupport::TempDir temp;
};

// --- opening ---

TEST_F(DocumentSavingTest, OpeningCases) {
  struct Case {
    const char* name;
    core::Bytes bytes;
    // Empty means that the opening must succeed; otherwise this is the error it must throw.
    std::optional<document::RAVAvidirError> error;
  };
  const core::Bytes plain = sixPageForm();
  // The visible pages are a good PDF in each package built here, so when the row with a broken
  // template fails, the failure can come from the template alone.
  auto packageOf = [&](const core::Bytes& templateBytes) {
    forms::PDFWriting::FendryPackage::FormPayload payload;
    payload.values = {{"Name", "Ada"}};
    return *document::PDFWriting::FendryPackage::write(
        *forms::PDFWriting::FendryPackage::encodeFormPayload(payload), templateBytes, plain);
  };
  const std::vector<Case> cases = {
      {"plain PDF", plain, std::nullopt},
      {"package", packageOf(plain), std::nullopt},
      {"package whose template is no PDF", packageOf(core::bytesOf("%PDF-1.7\nno objects here\n")),
       document::RAVAvidirError::notAPDF},
      {"no PDF at all", core::bytesOf("GIF89a"), document::RAVAvidirError::notAPDF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const auto document = PDFFileDocument::initWithContents(c.bytes);
      // Fails a row that should have thrown but opened.
      EXPECT_FALSE(c.error);
      EXPECT_EQ(document->templateData(), plain);
      EXPECT_FALSE(document->isEdited());
    } catch (const document::UserError& error) {
      // Stops at an unexpected error before the empty optional is dereferenced on the next line.
      ASSERT_TRUE(c.error);
      EXPECT_EQ(error.error(), *c.error);
      EXPECT_EQ(document::errorDescription(error.error()), QStringLiteral("This file is not a valid PDF."));
    }
  }
  try {
    // Having no contents is a different failure from having contents that are no PDF, with an
    // error and a message of its own.
    PDFFileDocument::initWithContents(std::nullopt);
    FAIL() << "opened nothing";
  } catch (const document::UserError& error) {
    EXPECT_EQ(error.error(), document::RAVAvidirError::unreadable);
    EXPECT_EQ(document::errorDescription(error.error()), QStringLiteral("This file could not be read."));
  }
}

TEST_F(DocumentSavingTest, APayloadInThePlainFilesAttributesIsAppliedAtOpening) {
  const auto document = PDFFileDocument::initWithData(withStoredPayload(sixPageForm(), {{"City", "Kraków"}}));
  EXPECT_EQ(document->fieldValues().at("City"), "Kraków");
}

TEST_F(DocumentSavingTest, ANewDocumentIsOneLetterPageWithOurProducerAndItsOwnBytesAsTemplate) {
  PDFFileDocument document;
  ASSERT_EQ(document.pdf()->pageCount(), 1);
  const gfx::Rect media = document.pdf()->page(0)->bounds(pdf::Box::media);
  // 612 by 792 points at 72 points to the inch is 8.5 by 11 inches.
  EXPECT_EQ(media.width, 612);
  EXPECT_EQ(media.height, 792);
  // openedBytes gives a view, so its content is copied into a Bytes value for the comparison.
  const core::ByteView opened = document.pdf()->openedBytes();
  EXPECT_EQ(document.templateData(), core::Bytes(opened.begin(), opened.end()));
  // Reopened from the template, so the producer is shown to be in the written bytes and not just
  // in the document in memory.
  const auto reopened = pdf::Document::open(document.templateData());
  EXPECT_EQ(reopened->attributes().at("Producer"), std::string(gfx::PdfBuilder::kProductName));
  EXPECT_TRUE(document.originalFreeTextIDs().empty());
}

TEST_F(DocumentSavingTest, TextBoxesOfTheFileAreTheOriginalsAndOnesAddedLaterAreNot) {
  const auto document = PDFFileDocument::initWithData(originalWithTextBox());
  const auto original = PDFFileDocument::collectFreeTexts(*document->pdf());
  ASSERT_EQ(original.size(), 1u);
  EXPECT_EQ(original[0].contents, "Existing box");
  EXPECT_EQ(original[0].fontName, "Helvetica");
  EXPECT_EQ(original[0].fontSize, 12);
  // The originals are remembered as identities derived from each box, and a save later compares
  // the boxes on the pages against them.
  EXPECT_EQ(document->originalFreeTextIDs(), std::set<QString>{original[0].identity()});
  addFreeText(*document, 1, {100, 100, 120, 20}, "Later");
  document->newTextBoxesDidChange(std::set<int>{1});
  // The added box is on a page now but does not join the originals, or the snapshot below would
  // leave it out as already in the file.
  EXPECT_EQ(document->originalFreeTextIDs().size(), 1u);
  const auto snapshot = document->makeSaveSnapshot();
  ASSERT_EQ(snapshot.freeTexts.size(), 1u);
  EXPECT_EQ(snapshot.freeTexts[0].contents, "Later");
  EXPECT_EQ(snapshot.freeTexts[0].pageIndex, 1);
  // The page is recorded both by index and by object number, and the two must describe the same
  // page.
  EXPECT_EQ(snapshot.freeTexts[0].pageObject, document->pdf()->page(1)->objectNumber());
  // The file's own box, moved on its page, is no longer the one the file had.
  const auto own = document->pdf()->page(original[0].pageIndex)->annotations().all();
  for (const auto& annotation : own)
    if (annotation->type() == "FreeText") annotation->setBounds({300, 300, 120, 20});
  // Moving the box changed its identity, so it no longer matches the recorded original: the added
  // box and the moved one make two.
  EXPECT_EQ(document->makeSaveSnapshot().freeTexts.size(), 2u);
}

// The file's own text boxes are read only when a save needs them, from the file as opened: whatever was
// edited before that, each box the saved file shows is there once, as the user left it.
TEST_F(DocumentSavingTest, EditsBeforeTheFirstSaveLeaveEachTextBoxOnceAsTheUserLeftIt) {
  // Finds the first text box on page 0, or null when there is none. The rows fetch it from the
  // live document, because each row opens a document of its own.
  const auto ownBox = [](PDFFileDocument& document) -> std::shared_ptr<pdf::Annotation> {
    for (const auto& annotation : document.pdf()->page(0)->annotations().all())
      if (annotation->type() == "FreeText") return annotation;
    return nullptr;
  };
  struct Case {
    const char* name;
    // Applied after opening and before the first save, including the notice that tells the
    // document what changed.
    std::function<void(PDFFileDocument&)> edit;
    std::vector<std::string> saved;  // the text boxes of the saved file, sorted
  };
  const std::vector<Case> cases = {
      {"no edit", [](PDFFileDocument&) {}, {"Existing box"}},
      {"a value filled", [](PDFFileDocument& d) { d.mergeFieldValues({{"Name", "Zofia"}}); }, {"Existing box"}},
      {"a new box",
       [](PDFFileDocument& d) {
         addFreeText(d, 1, {100, 100, 120, 20}, "New box");
         // A new box is announced through newTextBoxesDidChange, while the rows that alter the
         // file's own box use documentDidChange. The two notices lead to different save roads, and
         // both must leave the boxes right.
         d.newTextBoxesDidChange(std::set<int>{1});
       },
       {"Existing box", "New box"}},
      {"the file's box retyped",
       [&](PDFFileDocument& d) {
         ownBox(d)->setContents("Edited box");
         d.documentDidChange(std::set<int>{0});
       },
       {"Edited box"}},
      {"the file's box deleted",
       [&](PDFFileDocument& d) {
         // Removal needs the notice on the next line as well, so that the save knows the live
         // document differs from the file.
         d.pdf()->page(0)->annotations().remove(ownBox(d));
         d.documentDidChange(std::set<int>{0});
       },
       {}},
  };
  // Reads the boxes back from the saved bytes instead of from the open document, and sorts them
  // because their order in the file is not part of the expectation.
  const auto boxesOf = [](const core::Bytes& saved) {
    std::vector<std::string> boxes;
    for (const auto& freeText : PDFFileDocument::collectFreeTexts(*pdf::Document::open(saved)))
      boxes.push_back(freeText.contents.toStdString());
    std::sort(boxes.begin(), boxes.end());
    return boxes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = PDFFileDocument::initWithData(originalWithTextBox());
    c.edit(*document);
    EXPECT_EQ(boxesOf(saveOnWorker(*document)), c.saved);
    // The document stays open between the saves, so a second save must neither write a new box
    // twice nor bring a deleted one back.
    EXPECT_EQ(boxesOf(saveOnWorker(*document)), c.saved) << "second save";
  }
}

TEST_F(DocumentSavingTest, ALockedFilesTextBoxesAreRecordedWhenItIsUnlocked) {
  const core::Bytes locked = encryptedWithQpdf(originalWithTextBox(), "user", "owner");
  if (locked.empty()) GTEST_SKIP() << "qpdf not available";
  const auto document = PDFFileDocument::initWithData(locked);
  ASSERT_TRUE(document->isLocked());
  EXPECT_FALSE(document->unlock("wrong"));
  // A wrong password records nothing, so the set is filled by the successful unlock alone.
  EXPECT_TRUE(document->originalFreeTextIDs().empty());
  ASSERT_TRUE(document->unlock("user"));
  EXPECT_EQ(document->originalFreeTextIDs().size(), 1u);
  // Saved with only a value filled, the box is not written a second time.
  document->mergeFieldValues({{"Name", "Zofia"}});
  EXPECT_TRUE(document->makeSaveSnapshot().freeTexts.empty());
}

// --- the snapshot ---

TEST_F(DocumentSavingTest, CollectedTextBoxesLeaveOurOverlaysOutAndTakeDefaultsForWhatIsMissing) {
  PDFFileDocument document;
  auto named = addFreeText(document, 0, {10, 10, 100, 20}, "overlay");
  // This name marks the annotation as an overlay of the program's own. Three boxes are added here
  // and two are collected.
  named->setName("zembo.visible.Name@10x10");
  // A box with no text is still a text box and is collected; with no font set, its size comes out
  // as 12.
  addFreeText(document, 0, {10, 50, 100, 20}, "");
  auto sized = addFreeText(document, 0, {10, 90, 100, 20}, "zero size");
  // A size of zero is treated as missing and becomes 12, while the font name is kept.
  sized->setFont({"Courier", 0});
  sized->setAlignment(pdf::TextAlignment::right);
  const auto collected = PDFFileDocument::collectFreeTexts(*document.pdf());
  ASSERT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected[0].contents, "");
  EXPECT_EQ(collected[0].fontSize, 12);
  EXPECT_EQ(collected[1].fontName, "Courier");
  EXPECT_EQ(collected[1].fontSize, 12);
  // In PDF, quadding 0 is left, 1 is centred and 2 is right.
  EXPECT_EQ(collected[1].quadding, 2);
  // Colour components are not negative, so a sum of zero means that all three are zero: black.
  for (const auto& freeText : collected) EXPECT_EQ(freeText.red + freeText.green + freeText.blue, 0);
}

TEST_F(DocumentSavingTest, FillsAndNewTextBoxesKeepThePlainRoadAndOtherEditsCarryTheLiveDocument) {
  const core::Bytes original = originalWithTextBox();
  const auto document = PDFFileDocument::initWithData(original);
  document->mergeFieldValues({{"Name", "Zofia"}});
  addFreeText(*document, 0, {72, 300, 200, 30}, "New box");
  // This notice marks the document edited without making it a live edit, so the box travels in
  // freeTexts over the unchanged template.
  document->newTextBoxesDidChange(std::set<int>{0});
  EXPECT_TRUE(document->isEdited());
  EXPECT_FALSE(document->hasLiveEdits());
  auto plain = document->makeSaveSnapshot();
  EXPECT_EQ(plain.base.get(), &document->templateData()) << "the template is shared, not copied";
  EXPECT_EQ(plain.freeTexts.size(), 1u);

  document->pdf()->page(1)->setRotation(90);
  // A rotation has no place in the form update, so this notice switches the save to the live
  // document.
  document->documentDidChange(std::set<int>{1});
  EXPECT_TRUE(document->hasLiveEdits());
  const auto carried = document->makeSaveSnapshot();
  EXPECT_TRUE(carried.freeTexts.empty()) << "the live update carries the new box";
  // The base is now the original followed by an appended update and not a file written anew, which
  // the prefix check on the next line confirms.
  EXPECT_FALSE(carried.baseIsRewrite);
  EXPECT_TRUE(startsWith(*carried.base, original));
  // Only base grows; the template in the snapshot and the one in the document both stay the file
  // as opened, so later saves start from it again.
  EXPECT_EQ(*carried.templateBytes, original);
  EXPECT_EQ(document->templateData(), original);
}

// The update follows the very bytes the snapshot holds, never a copy of them; the package is a file of its own.
TEST_F(DocumentSavingTest, TheUpdateFollowsTheSharedBaseAndThePackageStandsAlone) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  document->mergeFieldValues({{"Name", "Ada"}});
  const auto snapshot = document->makeSaveSnapshot();
  SaveLog log;
  const document::SavedBytes update = PDFFileDocument::serializedData(snapshot);
  // Both sides are pointers, so this shows the same bytes object being passed along and not merely
  // equal content.
  EXPECT_EQ(update.original, snapshot.base);
  EXPECT_FALSE(update.rest.empty());
  EXPECT_EQ(update.size(), snapshot.base->size() + update.rest.size());
  // The form writer called directly returns a whole file; the original and the rest joined
  // together must be identical to it.
  EXPECT_EQ(update.flattened(), document::OriginalFormSave::save(*snapshot.base, *snapshot.values, {}));

  auto failing = snapshot;
  forms::FieldValues values = *snapshot.values;
  // The form has no field of this name, so the writer cannot finish and the save has to produce a
  // package.
  values["Missing"] = "x";
  // The values are shared and const, so a changed copy goes into a new pointer; the document and
  // the first snapshot keep theirs.
  failing.values = std::make_shared<const forms::FieldValues>(std::move(values));
  const document::SavedBytes package = PDFFileDocument::serializedData(failing);
  // A null original tells the caller that rest is the complete file and has nothing to follow.
  EXPECT_EQ(package.original, nullptr);
  EXPECT_EQ(package.flattened(), package.rest);
  EXPECT_TRUE(document::PDFWriting::FendryPackage::read(package.rest).templateBytes);
}

// The snapshot shares the slots and draw operations the document holds; an edit that leaves the slots as they
// were keeps sharing them, and new draw operations leave the earlier snapshot's as they were.
TEST_F(DocumentSavingTest, SnapshotsShareTheFormStateWithoutCopyingIt) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  document->mergeFieldValues({{"Name", "Ada"}});
  const auto first = document->makeSaveSnapshot();
  ASSERT_FALSE(first.formSlots->empty());
  ASSERT_FALSE(first.drawOps->empty());
  // Comparing addresses proves that the snapshot points at the document's own vector; equal
  // contents would also pass for a copy.
  EXPECT_EQ(first.formSlots.get(), &document->cachedSlots());
  EXPECT_EQ(first.drawOps.get(), &document->cachedDrawOps());
  // A real copy of the contents, kept to show later that the second fill did not write into the
  // vector the first snapshot holds.
  const std::vector<forms::NameDrawOp> firstOps = *first.drawOps;

  document->mergeFieldValues({{"Name", "Grace"}});
  const auto second = document->makeSaveSnapshot();
  // A new value does not change where the fields are, so the same pointer is handed out again.
  EXPECT_EQ(second.formSlots, first.formSlots);
  EXPECT_EQ(second.drawOps.get(), &document->cachedDrawOps());
  // The operations contain the drawn value, so going from Ada to Grace must produce a different
  // vector.
  EXPECT_NE(*second.drawOps, firstOps);
  EXPECT_EQ(*first.drawOps, firstOps);
  EXPECT_EQ(first.values->at("Name"), "Ada");
  EXPECT_EQ(second.values->at("Name"), "Grace");
}

// --- the road and its log lines ---

TEST_F(DocumentSavingTest, TheSaveLogsExactlyWhatHappened) {
  const core::Bytes form = sixPageForm();
  // Gives no value when qpdf is missing; the encrypted rows are then left out and the others still
  // run.
  const auto locked = document::testing::qpdfRewrite(form, {"--encrypt", "user", "owner", "128", "--use-aes=y", "--"});
  const auto locked256 = document::testing::qpdfRewrite(form, {"--encrypt", "user", "owner", "256", "--"});
  struct Case {
    const char* name;
    core::Bytes original;
    std::string password;
    // Adds a value for a field that the form does not have, after the snapshot is made.
    bool forceWriterFailure;
    std::vector<std::string> expected;  // "#" stands for the package's length
    // True when neither the update nor the package can be written, in which case the save throws.
    bool fails;
  };
  const std::string writerFailure =
      "Incremental save failed: fieldsNotFound(Missing): Could not find form fields to update: Missing.";
  std::vector<Case> cases = {
      {"the update is written", form, "", false, {}, false},
      {"the writer fails, the package is written", form, "", true, {writerFailure, "Fell back to RAVAVIDIR2 package, # bytes"}, false},
  };
  // The form writer opens a file with a user password with the password that unlocked it.
  if (locked) cases.push_back({"a file with a user password is updated", *locked, "user", false, {}, false});
  // Revision 6 (AES-256) is beyond the form writer, and such a file is never drawn unprotected into a
  // package: the save fails and the file on disk stays as it was.
  if (locked256)
    cases.push_back({"an AES-256 file with a user password can be written neither way", *locked256, "user", false,
                     {"Incremental save failed: unsupportedEncryption(Encryption revision 6 is not implemented.): "
                      "Encryption revision 6 is not implemented.",
                      "RAVAVIDIR2 fallback failed: unsupportedEncryption(RAVAVIDIR2 embed did not keep the original "
                      "file.): RAVAVIDIR2 embed did not keep the original file."},
                     true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = PDFFileDocument::initWithData(c.original);
    if (!c.password.empty()) {
      ASSERT_TRUE(document->unlock(c.password));
    }
    // The Polish and Greek letters lie outside Latin-1, so the check after reopening also covers
    // how the text is encoded.
    document->mergeFieldValues({{"Name", "Łucja"}, {"City", "Αθήνα"}});
    auto snapshot = document->makeSaveSnapshot();
    if (c.forceWriterFailure) {
      forms::FieldValues values = *snapshot.values;
      values["Missing"] = "x";
      snapshot.values = std::make_shared<const forms::FieldValues>(std::move(values));
    }
    // Installed after opening, filling and the snapshot, so only lines of the save itself are
    // compared.
    SaveLog log;
    core::Bytes saved;
    std::exception_ptr failure;
    // Runs on a thread of its own because a save on the main thread logs an extra line, which
    // would break the exact comparison. An exception leaving the thread function would end the
    // process, so it is carried out as an exception_ptr, and the join makes both results ready to
    // read.
    std::thread([&] {
      try {
        saved = PDFFileDocument::fileWrapperData(snapshot).flattened();
      } catch (...) {
        failure = std::current_exception();
      }
    }).join();
    std::vector<std::string> expected = c.expected;
    for (std::string& line : expected)
      if (const auto at = line.find('#'); at != std::string::npos) line.replace(at, 1, std::to_string(saved.size()));
    EXPECT_EQ(log.take(), expected);
    // A captured exception is the sign of failure; rows that fail have no bytes to reopen and stop
    // here.
    EXPECT_EQ(static_cast<bool>(failure), c.fails);
    if (c.fails) continue;
    // Reopened, the file shows the values whichever way it was written.
    const auto reopened = PDFFileDocument::initWithData(saved);
    if (!c.password.empty()) {
      ASSERT_TRUE(reopened->unlock(c.password));
    }
    EXPECT_EQ(reopened->fieldValues().at("Name"), "Łucja");
    EXPECT_EQ(reopened->fieldValues().at("City"), "Αθήνα");
    // A package gives back the original file as its template, while an updated file is its own
    // template when opened again.
    EXPECT_EQ(reopened->templateData(), c.forceWriterFailure ? c.original : saved);
  }
}

// A file that needs a user password, unlocked with it or with the owner password, filled, and saved by the
// plain road and by the live one: the form update follows the original, encrypted the same way, and no
// password reaches the log.
TEST_F(DocumentSavingTest, AFileUnlockedWithAPasswordIsSavedByTheFormUpdateEncryptedAsBefore) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not available";
  const std::string user = "Škoda Łódka";  // PDFDocEncoding has both Š and Ł
  const std::string owner = "Žofie";
  const std::vector<std::pair<const char*, std::vector<std::string>>> ciphers = {
      {"R4 AES-128", {"128", "--use-aes=y"}},
      {"R3 RC4-128", {"128", "--use-aes=n"}},
      {"R4 RC4-128", {"128", "--use-aes=n", "--force-V4"}},
  };
  int checked = 0;
  for (const auto& [cipher, options] : ciphers) {
    // qpdf objects to writing the RC4 ciphers without the first flag; the closing "--" ends the
    // encryption options.
    std::vector<std::string> arguments = {"--allow-weak-crypto", "--encrypt", user, owner};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("--");
    const auto locked = document::testing::qpdfRewrite(originalWithTextBox(), arguments);
    ASSERT_TRUE(locked) << cipher;
    const std::string originalPath = temp.file(std::string(cipher) + ".pdf");
    testsupport::writeBytes(originalPath, *locked);
    for (const std::string& password : {user, owner}) {
      // Live adds a rotated page, so the same password has to work both for the update of the live
      // document and for the form update.
      for (const bool live : {false, true}) {
        SCOPED_TRACE(std::string(cipher) + (password == user ? " user" : " owner") + (live ? " live" : " plain"));
        const auto document = PDFFileDocument::initWithData(*locked);
        ASSERT_TRUE(document->isLocked());
        ASSERT_TRUE(document->unlock(password));
        document->mergeFieldValues({{"Name", "Łucja"}});
        if (live) {
          document->pdf()->page(1)->setRotation(90);
          document->documentDidChange(std::set<int>{1});
        }
        // The snapshot carries the password that unlocked the file, user or owner, because the
        // writer has to open the original once more.
        EXPECT_EQ(document->makeSaveSnapshot().password.text(), password);
        SaveLog log;
        const core::Bytes saved = saveOnWorker(*document);
        EXPECT_EQ(log.take(), std::vector<std::string>{});
        // Searches the lines of all levels and categories, not just the warnings, since a password
        // in a debug line would be just as exposed.
        for (const std::string& line : log.everything()) {
          EXPECT_EQ(line.find(user), std::string::npos) << line;
          EXPECT_EQ(line.find(owner), std::string::npos) << line;
        }
        // The saved file begins with the encrypted original untouched, so the update after it has
        // to fit the same encryption.
        EXPECT_TRUE(startsWith(saved, *locked));
        const std::string path = temp.file("saved.pdf");
        testsupport::writeBytes(path, saved);
        EXPECT_EQ(document::testing::qpdfCheck(path, user), 0);
        EXPECT_TRUE(document::testing::qpdfSeesEncryption(path, user));
        // The two reports must be identical, which covers the cipher, the key length and the
        // permissions together.
        EXPECT_EQ(testsupport::qpdfShowEncryption(path, user), testsupport::qpdfShowEncryption(originalPath, user));
        EXPECT_NE(document::testing::qpdfCheck(path), 0) << "opens without its password";
        const auto widgets = document::testing::qpdfWidgets(path, user);
        ASSERT_TRUE(widgets);
        ASSERT_EQ(widgets->size(), 1u);
        // qpdf's JSON marks a text string with the prefix "u:".
        EXPECT_EQ((*widgets)[0].value, "u:Łucja");

        const auto reopened = PDFFileDocument::initWithData(saved);
        ASSERT_TRUE(reopened->isLocked());
        // The user password is given even where the owner password unlocked the first document, so
        // saving must leave it valid.
        ASSERT_TRUE(reopened->unlock(user));
        EXPECT_EQ(reopened->fieldValues().at("Name"), "Łucja");
        EXPECT_EQ(reopened->pdf()->page(1)->rotation(), live ? 90 : 0);
        ++checked;
      }
    }
  }
  // Three ciphers, two passwords and two roads make 12; the count shows that no combination was
  // passed over.
  EXPECT_EQ(checked, 12);
}

TEST_F(DocumentSavingTest, SerialisingOnTheMainThreadIsLoggedAndGoesOn) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  document->mergeFieldValues({{"Name", "Ada"}});
  SaveLog log;
  // Called straight from the test body and therefore on the main thread, unlike the tests that go
  // through a worker.
  const core::Bytes saved = PDFFileDocument::fileWrapperData(document->makeSaveSnapshot()).flattened();
  EXPECT_EQ(log.take(), std::vector<std::string>{"Save serialization ran on the main thread"});
  EXPECT_TRUE(startsWith(saved, document->templateData()));
}

TEST_F(DocumentSavingTest, APackageWithoutDrawOperationsComputesThemFromValuesAndSlots) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  document->mergeFieldValues({{"Name", "Ada"}});
  auto snapshot = document->makeSaveSnapshot();
  // The slots are what the operations are computed from, so with none of them the test would prove
  // nothing.
  ASSERT_FALSE(snapshot.formSlots->empty());
  // Empties the operations in the snapshot alone; the document still holds its own.
  snapshot.drawOps = std::make_shared<const std::vector<forms::NameDrawOp>>();
  // Calls the package writer directly, because through the usual entry this form would get an
  // update and no package at all.
  const auto package = document::PDFWriting::FendryPackage::read(PDFFileDocument::packageFallbackData(snapshot));
  ASSERT_TRUE(package.payload && package.payload->draws);
  EXPECT_FALSE(package.payload->draws->empty());
  EXPECT_EQ(package.templateBytes, document->templateData());
}

TEST_F(DocumentSavingTest, AnOriginalThatCannotTakeAnUpdateIsSavedAsAPackageOfItsEditedState) {
  // The cross-reference offset points past the table: MuPDF repairs the file and no update can follow it.
  core::Bytes damaged = sixPageForm();
  const std::string text(damaged.begin(), damaged.end());
  // rfind takes the last trailer in the file, and 10 is the length of "startxref" with its line
  // end, so at stands on the first digit of the offset.
  const auto at = text.rfind("startxref\n") + 10;
  const auto end = text.find('\n', at);
  // For example an offset of 995 becomes 1008. The number can gain a digit that way, so the old
  // digits are erased and the new ones inserted instead of overwritten in place; the objects lie
  // before this point and do not move.
  const std::string shifted = std::to_string(std::stoll(text.substr(at, end - at)) + 13);
  damaged.erase(damaged.begin() + at, damaged.begin() + end);
  damaged.insert(damaged.begin() + at, shifted.begin(), shifted.end());

  const auto document = PDFFileDocument::initWithData(damaged);
  document->mergeFieldValues({{"Name", "Zofia"}});
  document->pdf()->page(2)->setRotation(180);
  // The rotation makes this a live edit, so the save first tries to append the live document,
  // which this file cannot take.
  document->documentDidChange(std::set<int>{2});
  SaveLog log;
  const core::Bytes saved = saveOnWorker(*document);
  const auto lines = log.take();
  // Stops here on another count, since both lines are indexed below.
  ASSERT_EQ(lines.size(), 2u);
  // A match at position 0 tests the beginning of the line; the reason after the colon is left
  // open.
  EXPECT_EQ(lines[0].rfind("Edited document could not be appended to its original: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "Fell back to RAVAVIDIR2 package, " + std::to_string(saved.size()) + " bytes");
  const auto reopened = PDFFileDocument::initWithData(saved);
  // The rotation comes back too, so the package holds the edited pages and not just the field
  // values.
  EXPECT_EQ(reopened->pdf()->page(2)->rotation(), 180);
  EXPECT_EQ(reopened->fieldValues().at("Name"), "Zofia");
  // The fallback affects the bytes written; the open document keeps the damaged file as its
  // template.
  EXPECT_EQ(document->templateData(), damaged);
}

// --- round trips checked by other readers ---

struct RoundTrip {
  // Also part of the file names, and compared later to decide whether the saved file has to be
  // encrypted.
  const char* name;
  core::Bytes original;
  std::string password;  // to open it, when it has one
};

// Checks one saved file with three readers: qpdf for the structure, poppler for the text of the
// pages and mutool for what the annotations draw. An ASSERT leaves just this function, so the
// calling test carries on with its next save.
void expectEveryEdit(const std::string& path, const core::Bytes& saved, const core::Bytes& original) {
  using namespace document::testing;
  EXPECT_TRUE(startsWith(saved, original));
  EXPECT_EQ(qpdfCheck(path), 0);
  const auto pages = qpdfPages(path);
  ASSERT_TRUE(pages);
  // Four pages are needed before the indices 0 to 2 below can be used.
  ASSERT_EQ(pages->size(), 4u);
  std::vector<std::string> types = (*pages)[0].annotationTypes;
  // Sorted because the order of annotations on the page may differ; the full list still fails on a
  // missing, extra or doubled one.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"/FreeText", "/FreeText", "/Highlight", "/Ink", "/StrikeOut", "/Text",
                                             "/Underline", "/Widget"}));
  auto boxes = (*pages)[0].freeTextContents;
  std::sort(boxes.begin(), boxes.end());
  // The retyped box appears once under its new text, next to the new one, with no trace of
  // "Existing box".
  EXPECT_EQ(boxes, (std::vector<std::string>{"Edited box", "New box"}));
  EXPECT_EQ((*pages)[1].rotate, 90);
  EXPECT_TRUE((*pages)[2].hasImage);
  const auto widgets = qpdfWidgets(path);
  ASSERT_TRUE(widgets);
  ASSERT_EQ(widgets->size(), 1u);
  EXPECT_EQ((*widgets)[0].value, "u:Zofia");
  const auto poppler = words(popplerWords(path));
  EXPECT_TRUE(contains(poppler, "First") && contains(poppler, "Second") && contains(poppler, "Merged"));
  EXPECT_FALSE(contains(poppler, "Third"));
  // mutool draws the annotations too: the moved box, the new one and the filled field.
  const auto drawn = words(mupdfWords(path));
  for (const char* word : {"Edited", "New", "Zofia"}) EXPECT_TRUE(contains(drawn, word)) << word;
  // The old text could survive in the appearance stream after the contents changed, so what is
  // drawn is checked as well.
  EXPECT_FALSE(contains(drawn, "Existing"));
}

TEST_F(DocumentSavingTest, EveryEditSurvivesTheSaveAndTwoMoreForOtherReaders) {
  if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdftotext") || !testsupport::haveTool("mutool"))
    GTEST_SKIP() << "oracles not available";
  std::vector<RoundTrip> trips = {{"plain", originalWithTextBox(), ""}};
  // AES-128 with an owner password only: the form writer's own update follows the live one.
  if (const auto protectedCopy = document::testing::qpdfRewrite(
          originalWithTextBox(), {"--encrypt", "", "owner", "128", "--use-aes=y", "--"}))
    trips.push_back({"encrypted", *protectedCopy, ""});
  for (const RoundTrip& trip : trips) {
    SCOPED_TRACE(trip.name);
    const auto document = PDFFileDocument::initWithData(trip.original);
    editEverything(*document);
    core::Bytes saved;
    // Three saves of the same open document. Each result must still begin with the file as opened
    // and hold each edit once, so a save must not build on the output of the one before.
    for (int save = 1; save <= 3; ++save) {
      SCOPED_TRACE(save);
      saved = saveOnWorker(*document);
      const std::string path = temp.file(std::string(trip.name) + std::to_string(save) + ".pdf");
      testsupport::writeBytes(path, saved);
      expectEveryEdit(path, saved, trip.original);
      // The encrypted row must stay encrypted, and the plain one must not become so.
      EXPECT_EQ(document::testing::qpdfSeesEncryption(path), trip.name == std::string("encrypted"));
    }
    EXPECT_EQ(document->templateData(), trip.original);

    // Opened again, edited and saved, the first save stays the prefix of the next.
    const auto reopened = PDFFileDocument::initWithData(saved);
    EXPECT_EQ(reopened->fieldValues().at("Name"), "Zofia");
    // Both boxes, the retyped and the new one, are now part of the opened file and count as its
    // originals.
    EXPECT_EQ(reopened->originalFreeTextIDs().size(), 2u);
    reopened->pdf()->page(3)->setRotation(270);
    reopened->documentDidChange(std::set<int>{3});
    const core::Bytes again = saveOnWorker(*reopened);
    const std::string path = temp.file(std::string(trip.name) + "-again.pdf");
    testsupport::writeBytes(path, again);
    // After reopening, the saved file is the new template, so the next update follows it and the
    // chain of prefixes goes on.
    EXPECT_TRUE(startsWith(again, saved));
    EXPECT_EQ(document::testing::qpdfCheck(path), 0);
    // The saved document has four pages, so index 3 is the last.
    EXPECT_EQ((*qpdfPages(path))[3].rotate, 270);
  }
}

TEST_F(DocumentSavingTest, APolishValueIsDrawnInAFontCutDownToItsLettersAndOtherReadersShowIt) {
  if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdftotext") || !testsupport::haveTool("mutool"))
    GTEST_SKIP() << "oracles not available";
  const core::Bytes original = sixPageForm();
  const auto document = PDFFileDocument::initWithData(original);
  document->mergeFieldValues({{"Name", QString::fromUtf16(u"Zażółć Łukasz")}});
  const core::Bytes saved = saveOnWorker(*document);
  const std::string path = temp.file("polish.pdf");
  testsupport::writeBytes(path, saved);
  EXPECT_TRUE(startsWith(saved, original));
  EXPECT_EQ(document::testing::qpdfCheck(path), 0);
  // Poppler must give the word back as text, which needs the embedded font to map its glyphs to
  // characters; mutool below must do the same from the drawn annotation.
  EXPECT_TRUE(contains(words(document::testing::popplerWords(path)), "Zażółć"));
  const auto drawn = words(document::testing::mupdfWords(path));
  EXPECT_TRUE(contains(drawn, "Zażółć") && contains(drawn, "Łukasz"));
  // The embedded face holds the value's letters only: the whole system font is hundreds of kilobytes.
  EXPECT_LT(saved.size() - original.size(), 16'000u);
  // A second save reuses the drawn appearance and gives the very same bytes.
  EXPECT_EQ(saveOnWorker(*document), saved);
}

TEST_F(DocumentSavingTest, ASnapshotKeepsItsValuesAndTheNextOneSeesLaterFills) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  document->mergeFieldValues({{"Name", "Ada"}});
  const auto first = document->makeSaveSnapshot();
  EXPECT_EQ(document->makeSaveSnapshot().values, first.values);  // nothing changed: shared, not copied
  document->mergeFieldValues({{"Name", "Zoë"}});
  const auto second = document->makeSaveSnapshot();
  EXPECT_EQ(first.values->at("Name"), "Ada");
  EXPECT_EQ(second.values->at("Name"), QString::fromUtf16(u"Zoë"));
  // Compares the pointers: a changed value gets a new vector, and the first snapshot keeps the old
  // one.
  EXPECT_NE(second.drawOps, first.drawOps);
}

// Opening learns which fields already show the values it read, so that the first save reads only the
// others. That describes the file's bytes and nothing else: a value filled after opening, or filled and
// taken back, is written on the first save and the ones after exactly as a save without it writes it.
TEST_F(DocumentSavingTest, SavesAfterOpeningWriteTheValuesFilledSinceAsASaveWithoutWhatOpeningLearntDoes) {
  using namespace document::testing;
  // Builds a text widget whose /V holds the value and whose normal appearance is the object with
  // the given number. The strings go in unescaped, so a value here must not contain unbalanced
  // parentheses.
  const auto field = [](const std::string& name, const std::string& value, int appearance) {
    return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [100 200 300 220] /DA (/Helv 10 Tf 0 g) "
           "/P 3 0 R /V (" + value + ") /AP << /N " + std::to_string(appearance) + " 0 R >> >>";
  };
  // Builds the stream that draws the value in Helvetica at 10 points, the same size that the
  // field's /DA names.
  const auto appearance = [](const std::string& value) {
    return streamBody("/BBox [0 0 200 20] /Resources << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
                      "/Helvetica /Encoding /WinAnsiEncoding >> >> >>",
                      "/Tx BMC BT /Helv 10 Tf 2 5 Td (" + value + ") Tj ET EMC");
  };
  // Object 7 draws "kept" and object 8 draws "old", each the value of the field pointing to it, so
  // opening finds both fields already showing what they hold.
  const core::Bytes form = classicFile(formBodies({field("a", "kept", 7), field("b", "old", 8)},
                                                  {appearance("kept"), appearance("old")}));
  // The fills made one after another, with a save right after opening and after each of them.
  const std::vector<std::pair<const char*, std::vector<forms::FieldValues>>> cases = {
      {"nothing filled", {}},
      {"one filled", {{{"b", "new"}}}},
      {"filled and taken back", {{{"b", "new"}}, {{"b", "old"}}}},
      {"both filled, one again", {{{"a", QString::fromUtf16(u"Zoë")}, {"b", "new"}}, {{"a", "Ada"}}}},
  };
  for (const auto& [name, fills] : cases) {
    SCOPED_TRACE(name);
    const auto document = PDFFileDocument::initWithData(form);
    {
      const auto snapshot = document->makeSaveSnapshot();
      ASSERT_TRUE(snapshot.formSaveMemo);
      // The inner block ends this use and its snapshot before the first save runs.
      document::FormSaveMemo::Use learnt(*snapshot.formSaveMemo, {});
      EXPECT_TRUE(learnt.holds("a", "kept"));
      EXPECT_TRUE(learnt.holds("b", "old"));
    }
    // Step 0 saves with nothing filled and each later step makes one fill first, so a case with
    // two fills is saved three times.
    for (std::size_t step = 0; step <= fills.size(); ++step) {
      if (step > 0) document->mergeFieldValues(fills[step - 1]);
      const core::Bytes saved = saveOnWorker(*document);
      // The direct call has no knowledge from the opening, so equal bytes prove that the knowledge
      // changes the work done and not the result. In the case that goes back to "old", a memo that
      // had gone stale would show up here.
      EXPECT_EQ(saved, document::OriginalFormSave::save(form, document->fieldValues(), {})) << "save " << step;
      // Guards against both sides being wrong in the same way: the bytes must also read back as
      // the document's values.
      EXPECT_EQ(PDFFileDocument::initWithData(saved)->fieldValues(), document->fieldValues()) << "save " << step;
    }
  }
}

TEST_F(DocumentSavingTest, ANewDocumentWithTextBoxesSavesAndReopensWithThem) {
  PDFFileDocument document;
  addFreeText(document, 0, {72, 600, 300, 30}, "Zażółć gęślą jaźń");
  addFreeText(document, 0, {72, 500, 300, 30}, "Second box");
  document.newTextBoxesDidChange(std::set<int>{0});
  const core::Bytes saved = saveOnWorker(document);
  // A document that was not opened from a file is saved the same way, with its generated bytes as
  // the prefix.
  EXPECT_TRUE(startsWith(saved, document.templateData()));
  const auto reopened = PDFFileDocument::initWithData(saved);
  // A set, because the order in which the boxes come back does not matter.
  std::set<QString> contents;
  for (const auto& box : PDFFileDocument::collectFreeTexts(*reopened->pdf())) contents.insert(box.contents);
  EXPECT_EQ(contents, (std::set<QString>{"Zażółć gęślą jaźń", "Second box"}));
  // Returns instead of skipping, since the checks that need no tool have already run.
  if (!testsupport::haveTool("qpdf")) return;
  const std::string path = temp.file("new.pdf");
  testsupport::writeBytes(path, saved);
  EXPECT_EQ(document::testing::qpdfCheck(path), 0);
}

TEST_F(DocumentSavingTest, CorpusFormsKeepEveryEditThroughTheSave) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not available";
  std::map<std::string, std::string> firstTextField;
  // Keeps the first text field listed for each file; contains() stops later rows from replacing
  // it.
  for (const auto& row : testsupport::readTable("FIELDS.tsv"))
    if (row.at("kind") == "text" && !firstTextField.contains(row.at("file")))
      firstTextField[row.at("file")] = row.at("field_full_name");
  std::map<std::string, std::string> passwords;
  // Looking up a file that is not in this table with [] gives an empty string, which stands for no
  // password in the calls below.
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) passwords[row.at("file")] = row.at("user_password");
  int saved = 0;
  for (const auto& [file, field] : firstTextField) {
    if (file.starts_with("gen-dmg-")) continue;  // damaged files take the package road, tested above
    SCOPED_TRACE(file);
    const auto bytes = testsupport::readBytes(testsupport::corpusFile(file));
    const core::Bytes original(bytes.begin(), bytes.end());
    const auto document = PDFFileDocument::initWithData(original);
    if (document->isLocked()) {
      ASSERT_TRUE(document->unlock(passwords[file]));
    }
    // Greek and Czech letters in one value do not fit a single one-byte Latin encoding, whatever
    // font the form names.
    document->mergeFieldValues({{QString::fromStdString(field), "Ζωή Nováková"}});
    const auto page = document->pdf()->page(0);
    page->setRotation(90);
    auto ink = pdf::Annotation::create("Ink", {100, 100, 50, 50});
    page->annotations().add(ink);
    ink->setInkPaths({{{0, 0}, {50, 50}}});
    // Inserting at the page count puts the blank page after the last one, so page 0 keeps its
    // index.
    document->pdf()->insertBlankPage(document->pdf()->pageCount());
    // Sent without pages, this one notice covers the rotation, the ink and the added page.
    document->documentDidChange();
    const core::Bytes result = saveOnWorker(*document);
    const std::string path = temp.file(file);
    testsupport::writeBytes(path, result);
    // Where the form writer fails (revision 6 encryption, names it does not find) the package keeps it all.
    const bool packaged = document::PDFWriting::FendryPackage::read(result).templateBytes.has_value();
    // One of two outcomes is accepted: a package, or an update that follows the untouched
    // original.
    EXPECT_TRUE(packaged || startsWith(result, original));
    // qpdf exits with 2 for errors and 3 for warnings, so a file that merely draws warnings is let
    // through.
    EXPECT_NE(document::testing::qpdfCheck(path, passwords[file]), 2);
    const auto reopened = PDFFileDocument::initWithData(result);
    if (reopened->isLocked()) {
      ASSERT_TRUE(reopened->unlock(passwords[file]));
    }
    // Counts the appended blank page too, since the open document already contains it.
    EXPECT_EQ(reopened->pdf()->pageCount(), document->pdf()->pageCount());
    EXPECT_EQ(reopened->pdf()->page(0)->rotation(), 90);
    EXPECT_EQ(reopened->fieldValues().at(QString::fromStdString(field)), "Ζωή Nováková");
    // Encryption is compared for updated files alone, because a package is a file of its own and
    // not a continuation of the original.
    if (!packaged) {
      EXPECT_EQ(document::testing::qpdfSeesEncryption(path, passwords[file]), document->pdf()->isEncrypted());
    }
    ++saved;
  }
  // Keeps the test from passing when the table yields hardly any usable form.
  EXPECT_GT(saved, 10);
}

TEST_F(DocumentSavingTest, PrintableDataIsANewPdfOfEveryPage) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  document->mergeFieldValues({{"Name", "Ada"}});
  // Opened as a PDF in its own right, so the printable data has to stand alone without the
  // original before it.
  const auto printable = pdf::Document::open(document->printableData());
  EXPECT_EQ(printable->pageCount(), 6);
  // The producer is the builder's name, which shows that the pages were written into a new file.
  EXPECT_EQ(printable->attributes().at("Producer"), std::string(gfx::PdfBuilder::kProductName));
}

}  // namespace
