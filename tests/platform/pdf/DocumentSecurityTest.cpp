/*
 * Checks what opening accepts, how passwords lock and unlock a document, and how its permission
 * flags are derived. An encrypted file that needs a password opens locked, with no pages and no
 * permissions, until unlock() succeeds; the password also decides whether the owner's full rights
 * apply. The encrypted inputs are made with qpdf or taken from the corpus, where qpdf's own report
 * is the reference, so those tests are skipped when the tool is missing.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"

namespace {

TEST(DocumentOpenTest, BytesThatAreNotAPdfFail) {
  // The third input has a valid header and nothing after it: a header alone does not make a PDF.
  const std::vector<std::string> cases{"", "hello, world", "%PDF-1.7\n", "\x89PNG\r\n\x1a\n0000"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(pdf::Document::open(core::bytesOf(text)), pdf::NotAPdfError);
  }
}

TEST(DocumentOpenTest, KeepsAnExactCopyOfTheOpenedBytes) {
  const core::Bytes bytes = pdftest::annotatedFormPdf();
  auto document = pdf::Document::open(bytes);
  // The four-iterator form also compares lengths, so a truncated or extended copy fails too.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), document->openedBytes().begin(), document->openedBytes().end()));
}

TEST(DocumentOpenTest, NewBlankDocumentHasOneLetterPageAndBytes) {
  auto document = pdf::Document::createBlank();
  ASSERT_EQ(document->pageCount(), 1);
  EXPECT_EQ(pdftest::sizeOf(document->page(0)->bounds(pdf::Box::media)), std::make_pair(612.f, 792.f));
  // A new document has opened bytes although it was not read from a file.
  EXPECT_FALSE(document->openedBytes().empty());
  EXPECT_FALSE(document->isEncrypted());
  EXPECT_FALSE(document->isLocked());
  EXPECT_EQ(document->permissions(), pdf::Permissions::all());
  EXPECT_EQ(pdf::Document::createEmpty()->pageCount(), 0);
}

// Builds a one-page document, writes it and has qpdf encrypt the result. The arguments go between
// --encrypt and the closing --, in qpdf's order: user password, owner password, key length, then
// options. The title gives the tests an encrypted string to read back. Callers check for qpdf
// first.
core::Bytes encryptedWithQpdf(const std::vector<std::string>& encryptArguments) {
  auto plain = pdftest::documentWithPageSizes({{200, 300}});
  plain->setAttributes({{"Title", "Secret title"}});
  std::vector<std::string> arguments{"--encrypt"};
  arguments.insert(arguments.end(), encryptArguments.begin(), encryptArguments.end());
  arguments.push_back("--");
  return testsupport::qpdfTransformed(plain->write(), arguments);
}

TEST(DocumentUnlockTest, WrongPasswordLeavesItLockedAndRightOnesUnlock) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const core::Bytes bytes = encryptedWithQpdf({"user", "owner", "256"});
  struct Case {
    std::string password;
    bool unlocks;
    bool owner;
  };
  for (const Case& c : {Case{"", false, false}, Case{"wrong", false, false}, Case{"user", true, false},
                        Case{"owner", true, true}}) {
    SCOPED_TRACE(c.password);
    // Each password gets a freshly opened document, so an earlier successful unlock cannot hide a
    // failure.
    auto document = pdf::Document::open(bytes);
    ASSERT_TRUE(document->isLocked());
    EXPECT_EQ(document->pageCount(), 0);
    EXPECT_EQ(document->permissions(), (pdf::Permissions{false, false, false, false, false, false}));
    EXPECT_EQ(document->unlock(c.password), c.unlocks);
    EXPECT_EQ(document->isLocked(), !c.unlocks);
    EXPECT_EQ(document->isUnlockedAsOwner(), c.owner);
    EXPECT_TRUE(document->isEncrypted());
    if (c.unlocks) {
      EXPECT_EQ(document->pageCount(), 1);
    }
  }
}

// A failed attempt on an unlocked document must not spoil the key that reads it.
TEST(DocumentUnlockTest, FailedAttemptAfterUnlockKeepsTheDocumentReadable) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // With 128-bit keys qpdf uses AES only when told to.
  const core::Bytes bytes = encryptedWithQpdf({"user", "owner", "128", "--use-aes=y"});
  auto document = pdf::Document::open(bytes);
  ASSERT_TRUE(document->unlock("user"));
  EXPECT_FALSE(document->unlock("nope"));
  EXPECT_FALSE(document->isLocked());
  EXPECT_EQ(document->attributes()["Title"], "Secret title");  // first read of an encrypted string
  EXPECT_EQ(pdftest::sizeOf(document->page(0)->bounds(pdf::Box::media)), std::make_pair(200.f, 300.f));
  // The update must still be readable under the original user password, so the file key has to
  // survive the failed attempt here as well.
  EXPECT_TRUE(pdftest::qpdfCheck(document->writeIncremental(), "user").passed);
}

TEST(DocumentPermissionsTest, BitsFollowTheRevision) {
  // P = -1028: everything but assembly (bit 11); P = -44: bits 4 and 6 cleared.
  EXPECT_FALSE(pdf::Permissions::fromBits(-1028, 3).allowsDocumentAssembly);
  EXPECT_TRUE(pdf::Permissions::fromBits(-1028, 3).allowsFormFieldEntry);
  const auto r2 = pdf::Permissions::fromBits(-44, 2);
  EXPECT_FALSE(r2.allowsDocumentAssembly);  // revision 2: assembly follows bit 4
  EXPECT_FALSE(r2.allowsFormFieldEntry);    // and form filling bit 6
  // The same bits give another answer from revision 3 on. -44 is ~43, and 43 = 32 + 8 + 2 + 1, so
  // bits 4 and 6 are clear while bits 9 (form filling) and 11 (assembly) are set. Commenting still
  // follows bit 6 and changes bit 4.
  const auto r3 = pdf::Permissions::fromBits(-44, 3);
  EXPECT_TRUE(r3.allowsDocumentAssembly);
  EXPECT_TRUE(r3.allowsFormFieldEntry);
  EXPECT_FALSE(r3.allowsCommenting);
  EXPECT_FALSE(r3.allowsDocumentChanges);
}

// The permission bits and whether the password was the owner's, as qpdf reports them for each encrypted
// corpus file; the owner unlocks everything.
TEST(DocumentPermissionsCorpusTest, AgreeWithQpdf) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int compared = 0;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) {
    const std::string name = row.at("file");
    const std::string path = testsupport::corpusFile(name);
    std::vector<std::string> passwords{row.at("user_password")};
    // An owner password given as "?" or left empty is not tried.
    if (row.at("owner_password") != "?" && !row.at("owner_password").empty()) passwords.push_back(row.at("owner_password"));
    for (const std::string& password : passwords) {
      SCOPED_TRACE(name + " with \"" + password + "\"");
      const std::string shown = testsupport::qpdfShowEncryption(path, password);
      std::shared_ptr<pdf::Document> document;
      try {
        document = pdf::Document::open(testsupport::readBytes(path));
      } catch (const pdf::NotAPdfError&) {
        ADD_FAILURE() << "does not open";
        // Goes on with the next password, so one file that does not open does not end the
        // comparison; the ASSERT checks below do end the whole test.
        continue;
      }
      ASSERT_TRUE(document->isEncrypted());
      // A file that opened without a password needs no unlock for the empty one. A non-empty
      // password is still tried on it, since it may raise the access to the owner's.
      if (document->isLocked() || !password.empty()) {
        ASSERT_TRUE(document->unlock(password));
      }
      const bool owner = shown.find("Supplied password is owner password") != std::string::npos;
      EXPECT_EQ(document->isUnlockedAsOwner(), owner);

      const pdf::Permissions bits = document->filePermissions();
      EXPECT_EQ(bits.allowsPrinting, testsupport::qpdfAllows(shown, "print low resolution"));
      EXPECT_EQ(bits.allowsCopying, testsupport::qpdfAllows(shown, "extract for any purpose"));
      EXPECT_EQ(bits.allowsDocumentChanges, testsupport::qpdfAllows(shown, "modify other"));
      EXPECT_EQ(bits.allowsDocumentAssembly, testsupport::qpdfAllows(shown, "modify document assembly"));
      EXPECT_EQ(bits.allowsCommenting, testsupport::qpdfAllows(shown, "modify annotations"));
      EXPECT_EQ(bits.allowsFormFieldEntry, testsupport::qpdfAllows(shown, "modify forms"));
      // filePermissions() gives the bits as the file states them, permissions() what applies now:
      // the two differ once the owner's password was used.
      EXPECT_EQ(document->permissions(), owner ? pdf::Permissions::all() : bits);
      ++compared;
    }
  }
  // An empty table would otherwise pass without comparing anything.
  EXPECT_GT(compared, 0);
}

TEST(DocumentPermissionsCorpusTest, EmptyPasswordIsRefusedWhereTheFileNeedsOne) {
  RAV_REQUIRE_CORPUS();
  for (const std::string name : {"gen-lo-form-userpw-r3.pdf", "pub-qpdf-enc-r3-userpw-view.pdf"}) {
    SCOPED_TRACE(name);
    auto document = pdf::Document::open(testsupport::readBytes(testsupport::corpusFile(name)));
    EXPECT_TRUE(document->isLocked());
    // The refused attempt must report failure and leave the document locked.
    EXPECT_FALSE(document->unlock(""));
    EXPECT_TRUE(document->isLocked());
  }
}

}  // namespace
