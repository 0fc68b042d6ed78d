// The user-visible error messages and the permission snapshot, against qpdf's reading of every encrypted
// corpus file.

#include <gtest/gtest.h>

#include "document/PermissionSnapshot.h"
#include "document/RAVAvidirError.h"
#include "platform/pdf/Document.h"
#include "support/TestSupport.h"

namespace {

using document::PermissionSnapshot;
using document::RAVAvidirError;

TEST(UserErrorTest, EachErrorHasItsMessage) {
  // The rows stand in the order of the enumerators, because the loop below compares a row's index
  // with the error's numeric value. A new error in the middle needs its row at the same place.
  const std::pair<RAVAvidirError, const char*> table[] = {
      {RAVAvidirError::unreadable, "This file could not be read."},
      {RAVAvidirError::notAPDF, "This file is not a valid PDF."},
      {RAVAvidirError::unwritable, "The PDF could not be written."},
      {RAVAvidirError::locked, "This PDF is password protected."},
      {RAVAvidirError::emptyPassword, "Enter a password to unlock this PDF."},
      {RAVAvidirError::lastPage, "The document needs at least one page."},
      {RAVAvidirError::noPages, "There are no pages to export."},
      {RAVAvidirError::copyNotAllowed, "Copying is not permitted for this PDF."},
      {RAVAvidirError::printNotAllowed, "Printing is not permitted for this PDF."},
      {RAVAvidirError::commentingNotAllowed, "Annotations are not permitted for this PDF."},
      {RAVAvidirError::formsNotAllowed, "Filling forms is not permitted for this PDF."},
      {RAVAvidirError::assemblyNotAllowed, "Page changes are not permitted for this PDF."},
      {RAVAvidirError::mergeFailed, "That PDF could not be merged."},
      {RAVAvidirError::missingSignature, "Capture a signature first."},
  };
  int declared = 0;
  for (const auto& [error, message] : table) {
    EXPECT_EQ(static_cast<int>(error), declared++) << message;
    EXPECT_EQ(document::errorDescription(error), QString::fromUtf8(message));
    // The exception carries the same wording as the description, here as plain bytes instead of a
    // QString.
    EXPECT_STREQ(document::UserError(error).what(), message);
  }
}

// A blank page written, then encrypted by qpdf with the given passwords and /P restrictions.
std::string encryptedBlankPage(const testsupport::TempDir& dir, const std::vector<std::string>& restrictions) {
  const std::string plain = dir.file("plain.pdf");
  const std::string encrypted = dir.file("encrypted.pdf");
  testsupport::writeBytes(plain, pdf::Document::createBlank()->write());
  // qpdf expects the user password, the owner password and the key length in this order, then the
  // restrictions, and "--" to end the encryption options before the two file names.
  std::vector<std::string> argv{"qpdf", "--encrypt", "Zażółć", "owner", "256"};
  argv.insert(argv.end(), restrictions.begin(), restrictions.end());
  argv.insert(argv.end(), {"--", plain, encrypted});
  // This is an EXPECT because gtest's ASSERT macros return without a value, which a function with
  // a result cannot do.
  EXPECT_EQ(testsupport::run(argv).exitCode, 0);
  return encrypted;
}

TEST(PermissionSnapshotTest, LockedDocumentAllowsNothingWhateverItsBits) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  // No restrictions are passed, so the file's own bits permit everything and the refusals below
  // come from the lock.
  auto locked = pdf::Document::open(testsupport::readBytes(encryptedBlankPage(dir, {})));
  ASSERT_TRUE(locked->isLocked());
  // Flags that are not named take the struct's defaults, so the comparison covers the permissions
  // too.
  EXPECT_EQ(document::permissionSnapshot(*locked), (PermissionSnapshot{.isEncrypted = true, .isLocked = true}));

  ASSERT_TRUE(locked->unlock("Zażółć"));
  // The six permissions come first, then isEncrypted, then isLocked. Unlocking clears the last but
  // leaves the document encrypted.
  const PermissionSnapshot all{true, true, true, true, true, true, true, false};
  EXPECT_EQ(document::permissionSnapshot(*locked), all);
}

TEST(PermissionSnapshotTest, UserPasswordGetsTheFilesBitsAndTheOwnerEverything) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  // Printing and assembly are switched off by name. The form level of --modify keeps form filling
  // and excludes commenting, and copying stays because no option restricts it.
  const auto bytes = testsupport::readBytes(encryptedBlankPage(dir, {"--print=none", "--modify=form", "--assemble=n"}));
  auto asUser = pdf::Document::open(bytes);
  ASSERT_TRUE(asUser->unlock("Zażółć"));
  const PermissionSnapshot user = document::permissionSnapshot(*asUser);
  EXPECT_FALSE(user.allowsPrinting);
  EXPECT_FALSE(user.allowsDocumentAssembly);
  EXPECT_FALSE(user.allowsCommenting);
  EXPECT_TRUE(user.allowsFormFieldEntry);
  EXPECT_TRUE(user.allowsCopying);
  EXPECT_TRUE(user.isEncrypted);
  EXPECT_FALSE(user.isLocked);

  // The same bytes are opened afresh, so the owner's rights do not depend on the earlier unlocking
  // as user.
  auto asOwner = pdf::Document::open(bytes);
  ASSERT_TRUE(asOwner->unlock("owner"));
  EXPECT_EQ(document::permissionSnapshot(*asOwner), (PermissionSnapshot{true, true, true, true, true, true, true, false}));
}

TEST(PermissionSnapshotTest, UnprotectedDocumentAllowsEverything) {
  const auto blank = pdf::Document::createBlank();
  // The permissions match those of an owner; the difference is the seventh value, isEncrypted,
  // which is false here.
  EXPECT_EQ(document::permissionSnapshot(*blank), (PermissionSnapshot{true, true, true, true, true, true, false, false}));
}

// Every encrypted corpus file, locked, then with its user and its owner password: the six flags are what
// qpdf reports for the password given (the owner unlocks every one).
TEST(PermissionSnapshotCorpusTest, AgreesWithQpdfForUserAndOwner) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int compared = 0;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) {
    const std::string path = testsupport::corpusFile(row.at("file"));
    // The user password is tried even when it is empty. An owner password is added unless the
    // table has "?" or nothing for it.
    std::vector<std::string> passwords{row.at("user_password")};
    const std::string owner = row.at("owner_password");
    if (owner != "?" && !owner.empty()) passwords.push_back(owner);
    for (const std::string& password : passwords) {
      SCOPED_TRACE(row.at("file") + " with \"" + password + "\"");
      auto document = pdf::Document::open(testsupport::readBytes(path));
      // A file with an empty user password can open without being locked. It is then unlocked
      // again if a password is given, so that an owner password can raise the rights from the
      // user's to the owner's.
      if (document->isLocked()) {
        EXPECT_EQ(document::permissionSnapshot(*document), (PermissionSnapshot{.isEncrypted = true, .isLocked = true}));
        ASSERT_TRUE(document->unlock(password));
      } else if (!password.empty()) {
        ASSERT_TRUE(document->unlock(password));
      }
      const std::string shown = testsupport::qpdfShowEncryption(path, password);
      // qpdf names the kind of password it accepted. For an owner the expected answer is true
      // whatever the listed permissions say.
      const bool asOwner = shown.find("Supplied password is owner password") != std::string::npos;
      const PermissionSnapshot snapshot = document::permissionSnapshot(*document);
      EXPECT_TRUE(snapshot.isEncrypted);
      EXPECT_FALSE(snapshot.isLocked);
      auto expected = [&](const char* permission) { return asOwner || testsupport::qpdfAllows(shown, permission); };
      // The weaker printing right is compared, so a file that permits printing at low resolution
      // counts as printable.
      EXPECT_EQ(snapshot.allowsPrinting, expected("print low resolution"));
      EXPECT_EQ(snapshot.allowsCopying, expected("extract for any purpose"));
      EXPECT_EQ(snapshot.allowsDocumentChanges, expected("modify other"));
      EXPECT_EQ(snapshot.allowsDocumentAssembly, expected("modify document assembly"));
      EXPECT_EQ(snapshot.allowsCommenting, expected("modify annotations"));
      EXPECT_EQ(snapshot.allowsFormFieldEntry, expected("modify forms"));
      ++compared;
    }
  }
  // The count goes up once per password, not per file, and it keeps the test from passing when the
  // table yields few rows or none.
  EXPECT_GE(compared, 20);
}

}  // namespace
