#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>

#include <filesystem>
#include <mutex>

#include "ControllerFixture.h"
#include "support/Unprivileged.h"
#include "document/PDFFileDocument.h"

namespace documenttest {
namespace {

namespace fs = std::filesystem;
using document::PDFFileDocument;

// What the "document" log category says while the object lives.
class DocumentLog {
 public:
  DocumentLog() { previous_ = qInstallMessageHandler(&DocumentLog::handle); }
  ~DocumentLog() { qInstallMessageHandler(previous_); }
  static QStringList lines() {
    std::lock_guard guard(lock());
    return store();
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category).endsWith(".document")) {
      std::lock_guard guard(lock());
      store() << message;
    }
  }
  static std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
  }
  static QStringList& store() {
    static QStringList lines;
    return lines;
  }
  QtMessageHandler previous_;
};

class MovedFile : public ControllerFixture {
 protected:
  // Waits for the next notice and gives its user information.
  QVariantMap nextNotice(QSignalSpy& notices, PDFFileDocument* document) {
    const int before = notices.count();
    EXPECT_TRUE(waitFor([&] { return notices.count() > before; })) << "no notice";
    if (notices.count() <= before) return {};
    EXPECT_EQ(notices.last().at(0).value<PDFFileDocument*>(), document);
    return notices.last().at(1).toMap();
  }

  void expectDetached(const QVariantMap& info, PDFFileDocument* document) {
    EXPECT_EQ(info.keys(), (QStringList{"displayName", "message"}));
    EXPECT_EQ(info.value("message").toString(),
              "Umowa.pdf was moved somewhere RAV Avidir can't access. Use Save As to keep your changes.");
    EXPECT_EQ(info.value("displayName").toString(), "Umowa.pdf");
    EXPECT_TRUE(controller->isMovedOut(document));
    EXPECT_TRUE(controller->filePath(document).isEmpty());
    EXPECT_EQ(controller->displayName(document), "Umowa.pdf");
    EXPECT_TRUE(document->isEdited());
  }

  void expectReattached(const QVariantMap& info, PDFFileDocument* document, const std::string& name) {
    EXPECT_EQ(info.keys(), QStringList{"clear"});
    EXPECT_TRUE(info.value("clear").toBool());
    EXPECT_FALSE(controller->isMovedOut(document));
    EXPECT_EQ(controller->filePath(document), qfile(name));
  }
};

TEST_F(MovedFile, MovedAwayUnreadableMovedBackAndSavedAs) {
  if (ranUnprivilegedElsewhere(folder)) return;
  DocumentLog log;
  testsupport::writeBytes(file("Umowa.pdf"), markedPdf(1));
  PDFFileDocument* document = controller->openFile(qfile("Umowa.pdf"));
  ASSERT_NE(document, nullptr);
  QSignalSpy notices(controller.get(), &document::DocumentController::inaccessibleFileMove);

  // A save of a document that never moved posts nothing.
  savedBytes = markedPdf(2);
  ASSERT_TRUE(saveAndWait(document));
  waitFor([] { return false; }, 0.2);
  EXPECT_EQ(notices.count(), 0);

  // Moved away: detached, edited, the old name in the banner and the log.
  fs::create_directory(file("elsewhere"));
  fs::rename(file("Umowa.pdf"), file("elsewhere/Umowa.pdf"));
  expectDetached(nextNotice(notices, document), document);
  EXPECT_EQ(DocumentLog::lines(),
            QStringList{"Moved Umowa.pdf outside the sandbox. Keeping the open document and skipping revert."});
  // While detached, Save has no file: it asks where (cancelled here) and writes nothing.
  EXPECT_FALSE(saveAndWait(document));
  EXPECT_EQ(prompts.proposedPaths.last().section('/', -1), "Umowa.pdf");
  EXPECT_FALSE(fs::exists(file("Umowa.pdf")));

  // Moved back: reattached, the banner cleared; the edit mark stays, nothing the user did is dropped.
  fs::rename(file("elsewhere/Umowa.pdf"), file("Umowa.pdf"));
  expectReattached(nextNotice(notices, document), document, "Umowa.pdf");
  EXPECT_TRUE(document->isEdited());

  // Permissions taken away and given back.
  ASSERT_EQ(chmod(file("Umowa.pdf").c_str(), 0), 0);
  expectDetached(nextNotice(notices, document), document);
  ASSERT_EQ(chmod(file("Umowa.pdf").c_str(), 0644), 0);
  expectReattached(nextNotice(notices, document), document, "Umowa.pdf");

  // Moved away, then Save As: one notice that only clears, and the document belongs to the new file.
  fs::rename(file("Umowa.pdf"), file("elsewhere/Umowa.pdf"));
  expectDetached(nextNotice(notices, document), document);
  savedBytes = markedPdf(3);
  prompts.savePaths = {qfile("Kopia")};
  const int before = notices.count();
  ASSERT_TRUE(saveAndWait(document));
  ASSERT_EQ(notices.count(), before + 1);
  expectReattached(notices.last().at(1).toMap(), document, "Kopia.pdf");
  EXPECT_EQ(controller->displayName(document), "Kopia.pdf");
  EXPECT_FALSE(document->isEdited());
  EXPECT_EQ(testsupport::readBytes(file("Kopia.pdf")), savedBytes);

  // The old file coming back is no longer this document's concern.
  fs::rename(file("elsewhere/Umowa.pdf"), file("Umowa.pdf"));
  waitFor([] { return false; }, 0.3);
  EXPECT_EQ(notices.count(), before + 1);
  EXPECT_EQ(DocumentLog::lines().size(), 3);
}

TEST_F(MovedFile, DeletedFileKeepsTheDocumentOpen) {
  testsupport::writeBytes(file("Arbeitsblatt.pdf"), markedPdf(1));
  PDFFileDocument* document = controller->openFile(qfile("Arbeitsblatt.pdf"));
  ASSERT_NE(document, nullptr);
  QSignalSpy notices(controller.get(), &document::DocumentController::inaccessibleFileMove);
  fs::remove(file("Arbeitsblatt.pdf"));
  ASSERT_TRUE(waitFor([&] { return notices.count() == 1; }));
  EXPECT_EQ(notices.last().at(1).toMap().value("message").toString(),
            "Arbeitsblatt.pdf was moved somewhere RAV Avidir can't access. Use Save As to keep your changes.");
  EXPECT_EQ(controller->documents(), std::vector<PDFFileDocument*>{document});
  // Closing now asks, since the edits have nowhere else to go.
  controller->close(document);
  EXPECT_EQ(prompts.closeQuestions, QStringList{"Arbeitsblatt.pdf"});
}

}  // namespace
}  // namespace documenttest
