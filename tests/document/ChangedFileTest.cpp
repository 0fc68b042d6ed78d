// Another program (a sync client, a scanner) writes the document's file while it is open: a save asks before
// writing over that version, and asks nothing when only the file's time changed.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "ControllerFixture.h"
#include "document/FileStamp.h"
#include "document/PDFFileDocument.h"
#include "document/WriteFailureReason.h"

namespace documenttest {
namespace {

namespace fs = std::filesystem;
using ChangedAnswer = document::DocumentPrompts::ChangedFileAnswer;
using document::PDFFileDocument;

// What another program does to the file: each keeps the path readable all along.
struct OtherProgram {
  const char* name;
  bool changesTheFile;
  std::function<void(const std::string& path)> act;
};

void replaceByRename(const std::string& path) {
  // Like `cp other.pdf x && mv x doc.pdf`.
  const std::string temporary = path + ".sync";
  testsupport::writeBytes(temporary, markedPdf(2));
  fs::rename(temporary, path);
}

void overwriteInPlace(const std::string& path) {
  // The same inode and the same size, other bytes.
  const core::Bytes other = markedPdf(2);
  ASSERT_EQ(other.size(), markedPdf(1).size());
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
  // A time distinct from the opening's, however coarse the file system's clock.
  const timespec later[2] = {{::time(nullptr) + 5, 0}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::futimens(fd, later), 0);
  ::close(fd);
}

void touch(const std::string& path) {
  const timespec later[2] = {{::time(nullptr) + 5, 0}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
}

const OtherProgram kOtherPrograms[] = {
    {"replaced", true, replaceByRename},
    {"changed in place", true, overwriteInPlace},
    {"touched", false, touch},
};

class ChangedFile : public ControllerFixture {
 protected:
  PDFFileDocument* openEdited(const std::string& name) {
    testsupport::writeBytes(file(name), markedPdf(1));
    PDFFileDocument* document = controller->openFile(qfile(name));
    EXPECT_NE(document, nullptr);
    if (document) document->markEdited();
    savedBytes = markedPdf(9);
    return document;
  }
};

TEST_F(ChangedFile, SaveAsksBeforeWritingOverAnotherProgramsVersion) {
  for (const OtherProgram& other : kOtherPrograms) {
    SCOPED_TRACE(other.name);
    const std::string name = std::string("Formularz ") + other.name + ".pdf";
    PDFFileDocument* document = openEdited(name);
    ASSERT_NE(document, nullptr);
    const core::Bytes before = markedPdf(1);
    other.act(file(name));
    const core::Bytes theirs = testsupport::readBytes(file(name));
    prompts.changedFileQuestions.clear();

    // Cancel: nothing is written, the edits stay unsaved.
    prompts.changedFileAnswers = {ChangedAnswer::cancel};
    const bool saved = saveAndWait(document);
    if (!other.changesTheFile) {
      EXPECT_TRUE(saved);
      EXPECT_TRUE(prompts.changedFileQuestions.isEmpty());
      EXPECT_EQ(testsupport::readBytes(file(name)), savedBytes);
      continue;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(prompts.changedFileQuestions, QStringList{QString::fromStdString(name)});
    EXPECT_EQ(testsupport::readBytes(file(name)), theirs);
    EXPECT_TRUE(document->isEdited());

    // Save As…: their version stays, ours goes to the file chosen, which the document follows from then on.
    prompts.changedFileAnswers = {ChangedAnswer::saveAs};
    prompts.savePaths = {qfile("Kopia " + name)};
    EXPECT_TRUE(saveAndWait(document));
    EXPECT_EQ(testsupport::readBytes(file(name)), theirs);
    EXPECT_EQ(testsupport::readBytes(file("Kopia " + name)), savedBytes);
    EXPECT_EQ(controller->filePath(document), qfile("Kopia " + name));
    controller->close(document);

    // Save over it: the user's choice, and from then on the file is ours again.
    document = openEdited(name);
    other.act(file(name));
    prompts.changedFileAnswers = {ChangedAnswer::saveOver};
    EXPECT_TRUE(saveAndWait(document));
    EXPECT_EQ(testsupport::readBytes(file(name)), savedBytes);
    prompts.changedFileQuestions.clear();
    document->markEdited();
    savedBytes = markedPdf(10);
    EXPECT_TRUE(saveAndWait(document));
    EXPECT_TRUE(prompts.changedFileQuestions.isEmpty());
    EXPECT_EQ(testsupport::readBytes(file(name)), savedBytes);
    controller->close(document);
  }
}

// Our own saves, one after another and while one is still being written, never count as another program's.
TEST_F(ChangedFile, OwnSavesAndRevertAskNothing) {
  PDFFileDocument* document = openEdited("Umowa.pdf");
  ASSERT_NE(document, nullptr);
  for (int mark = 20; mark < 23; ++mark) {
    savedBytes = markedPdf(mark);
    document->markEdited();
    controller->save(document);
  }
  EXPECT_TRUE(waitFor([&] { return !controller->isSaving(document); }));
  EXPECT_EQ(testsupport::readBytes(file("Umowa.pdf")), markedPdf(22));
  bool reverted = false;
  controller->revertToSaved(document, [&](bool done) { reverted = done; });
  ASSERT_TRUE(reverted);
  document = controller->documents().front();
  document->markEdited();
  savedBytes = markedPdf(23);
  EXPECT_TRUE(saveAndWait(document));
  EXPECT_TRUE(prompts.changedFileQuestions.isEmpty());
  // A file deleted meanwhile takes nothing from anyone: it is written again without a question.
  fs::remove(file("Umowa.pdf"));
  document->markEdited();
  EXPECT_TRUE(saveAndWait(document));
  EXPECT_TRUE(prompts.changedFileQuestions.isEmpty());
}

TEST(FileStamp, HashIsTheSameForAnySplitOfTheBytes) {
  core::Bytes bytes((3u << 20) + 12345);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 13));
  const core::ByteView all(bytes);
  const std::uint64_t whole = document::contentHash(std::span<const core::ByteView>(&all, 1));
  const std::size_t cuts[] = {0, 1, 4095, 1u << 20, (1u << 20) + 1, bytes.size() - 1};
  for (std::size_t cut : cuts) {
    const core::ByteView parts[] = {all.first(cut), all.subspan(cut)};
    EXPECT_EQ(document::contentHash(parts), whole) << cut;
  }
  bytes[bytes.size() / 2] ^= 1;
  EXPECT_NE(document::contentHash(std::span<const core::ByteView>(&all, 1)), whole);
}

TEST(WriteFailureReason, SaysWhyInPlainWords) {
  testsupport::TempDir dir;
  const std::string locked = dir.file("locked");
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  const QString inLocked = QString::fromStdString(locked + "/a.pdf");
  const QString inOpen = QString::fromStdString(dir.file("a.pdf"));
  const struct {
    int code;
    QString target;
    QString reason;
  } cases[] = {
      {ENOSPC, inOpen, "The disk is full."},
      {EDQUOT, inOpen, "The disk is full."},
      {EROFS, inOpen, "The folder is read-only."},
      {EACCES, inLocked, "The folder is read-only."},
      {EACCES, inOpen, "You do not have permission to write here."},
      {EPERM, inOpen, "You do not have permission to write here."},
      {EIO, inOpen, ""},
      {0, inOpen, ""},
  };
  for (const auto& each : cases)
    EXPECT_EQ(document::plainWriteFailureReason(each.code, each.target), each.reason) << each.code;
  ::chmod(locked.c_str(), 0755);
}

// The reason reaches the alert: a save into a folder nobody may write.
TEST_F(ChangedFile, FailedSaveTellsTheReason) {
  if (ranUnprivilegedElsewhere(folder)) return;
  fs::create_directory(file("locked"));
  PDFFileDocument* document = openEdited("locked/Zeugnis.pdf");
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(::chmod(file("locked").c_str(), 0555), 0);
  // The file itself stays writable: the folder stops the temporary file.
  EXPECT_FALSE(saveAndWait(document));
  ::chmod(file("locked").c_str(), 0755);
  EXPECT_EQ(prompts.errors, QStringList{"Zeugnis.pdf: The PDF could not be written. The folder is read-only."});
  EXPECT_EQ(testsupport::readBytes(file("locked/Zeugnis.pdf")), markedPdf(1));
}

}  // namespace
}  // namespace documenttest
