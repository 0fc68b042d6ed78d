// Opening file bytes into the document: fallback packages, locked files held back until unlocked, the
// unsupported features found in the file, and what a protected file permits.

#include <gtest/gtest.h>

#include <memory>

#include "DocumentFixtures.h"
#include "RecordingPageImageCaches.h"
#include "document/FallbackPackage.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"
#include "forms/FormPayloadJson.h"
#include "platform/pdf/Document.h"
#include "support/TestSupport.h"

namespace {

using document::PDFFileDocument;
using document::UnsupportedPDFFeature;
using namespace documenttest;

// The tests follow file bytes into a document along three routes: a plain PDF, a fallback package
// that holds a template and a payload, and a file encrypted with a password. For an unlocked file
// the payload and the feature list are available straight after initWithData. For a locked one
// they stay empty until unlock succeeds, and that call then applies the payload, lists the
// features and purges the raster cache. Cases that need qpdf to encrypt a file are skipped when
// the tool is missing.
class DocumentOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureApplication(); }
  RecordingPageImageCaches caches;
};

TEST_F(DocumentOpeningTest, APackageOpensItsTemplateAndAppliesItsPayload) {
  const core::Bytes templateBytes = sixPageForm();
  forms::PDFWriting::FendryPackage::FormPayload payload;
  payload.values = {{"Name", "Ada"}};
  payload.fontName = "Courier";
  // The visible pages of a package differ from the template: here one page of another form.
  const core::Bytes visible = sixPageForm("/PageMode /UseNone");
  // The writer takes the encoded payload, the template and the visible pages in that order;
  // swapping the last two would make the wrong file the template.
  const auto package =
      document::PDFWriting::FendryPackage::write(*forms::PDFWriting::FendryPackage::encodeFormPayload(payload), templateBytes, visible);
  ASSERT_TRUE(package.has_value());
  const auto document = PDFFileDocument::initWithData(*package);
  EXPECT_EQ(document->templateData(), templateBytes);
  // Rules out that the visible pages were taken as the document's template, which a reader unaware
  // of the package would see.
  EXPECT_NE(document->templateData(), visible);
  EXPECT_EQ(document->fieldValues().at("Name"), "Ada");
  EXPECT_EQ(document->formStyle().fontName, "Courier");
}

TEST_F(DocumentOpeningTest, ALockedFileHasNoValuesUntilUnlockedAndAWrongPasswordChangesNothing) {
  const core::Bytes locked =
      encryptedWithQpdf(withStoredPayload(sixPageForm(), {{"Notes", "tajné"}, {"City", "Praha"}}), "user", "owner");
  // An empty result means that no encrypted file could be made.
  if (locked.empty()) GTEST_SKIP() << "qpdf not available";
  const auto document = PDFFileDocument::initWithData(locked);
  ASSERT_TRUE(document->isLocked());
  EXPECT_TRUE(document->fieldValues().empty());
  EXPECT_TRUE(document->cachedDrawOps().empty());
  EXPECT_FALSE(document->pendingPayload().has_value());  // the attributes are encrypted until unlocked
  EXPECT_TRUE(document->unsupportedFeatures().empty());
  // The template is the encrypted file byte for byte, not a decrypted form of it.
  EXPECT_EQ(document->templateData(), locked);

  EXPECT_FALSE(document->unlock("wrong"));
  // The file has a user password, so the empty password is refused like a wrong one.
  EXPECT_FALSE(document->unlock(""));
  // Lets anything the failed attempts might have posted run, so the zero counters below mean that
  // nothing was scheduled.
  runOneTurn();
  EXPECT_TRUE(document->isLocked());
  EXPECT_TRUE(document->fieldValues().empty());
  EXPECT_EQ(document->generation(), 0u);
  EXPECT_EQ(document->formRevision(), 0u);
  EXPECT_TRUE(caches.purged.empty());

  EXPECT_TRUE(document->unlock("user"));
  EXPECT_FALSE(document->isLocked());
  // The payload in the attributes is read once they can be: its values win over the widget's "Paris".
  EXPECT_EQ(document->fieldValues().at("Notes"), "tajné");
  EXPECT_EQ(document->fieldValues().at("City"), "Praha");
  // Notes lies on page index 5, and its restored value gives exactly one draw operation there.
  EXPECT_EQ(document->nameDrawOps(5).size(), 1u);
  // The purge comes during unlock and only once, while the generation waits for the next turn.
  EXPECT_EQ(caches.purged.size(), 1u);
  EXPECT_FALSE(document->isEdited());
  runOneTurn();
  EXPECT_EQ(document->generation(), 1u);

  // A second unlock applies no payload again.
  document->mergeFieldValues({{"Notes", "zmĕněno"}});
  EXPECT_TRUE(document->unlock("user"));
  // Applying the stored payload again would have brought back "tajné" over the later value.
  EXPECT_EQ(document->fieldValues().at("Notes"), "zmĕněno");
}

TEST_F(DocumentOpeningTest, APackagesPayloadIsHeldWhileItsTemplateIsLocked) {
  // Only the template is encrypted here. The package around it can be read without a password, so
  // the payload is known at opening and has to wait in pendingPayload, unlike a payload stored
  // inside the locked file.
  const core::Bytes templateBytes = encryptedWithQpdf(sixPageForm(), "user", "owner");
  if (templateBytes.empty()) GTEST_SKIP() << "qpdf not available";
  forms::PDFWriting::FendryPackage::FormPayload payload;
  payload.values = {{"Name", "Ada"}};
  payload.fontName = "Helvetica";
  const auto package =
      document::PDFWriting::FendryPackage::write(*forms::PDFWriting::FendryPackage::encodeFormPayload(payload), templateBytes, sixPageForm());
  ASSERT_TRUE(package.has_value());
  const auto document = PDFFileDocument::initWithData(*package);
  ASSERT_TRUE(document->isLocked());
  ASSERT_TRUE(document->pendingPayload().has_value());
  EXPECT_TRUE(document->fieldValues().empty());
  // The owner password unlocks as well as the user password, and either one releases the held
  // payload.
  ASSERT_TRUE(document->unlock("owner"));
  EXPECT_FALSE(document->pendingPayload().has_value());
  EXPECT_EQ(document->fieldValues().at("Name"), "Ada");
}

TEST_F(DocumentOpeningTest, UnsupportedFeaturesAreListedAtOpeningAndAfterUnlocking) {
  const core::Bytes plain = sixPageForm("/Security << /Handler /Adobe.PubSec >>", "/XFA [(template) 19 0 R]");
  // The vectors are compared in order, so XFA has to be reported before the DRM handler.
  const std::vector<UnsupportedPDFFeature> both = {UnsupportedPDFFeature::xfa, UnsupportedPDFFeature::adobeDRM};
  EXPECT_EQ(PDFFileDocument::initWithData(plain)->unsupportedFeatures(), both);
  EXPECT_TRUE(PDFFileDocument::initWithData(sixPageForm())->unsupportedFeatures().empty());

  const core::Bytes locked = encryptedWithQpdf(plain, "user", "owner");
  if (locked.empty()) GTEST_SKIP() << "qpdf not available";
  const auto document = PDFFileDocument::initWithData(locked);
  ASSERT_TRUE(document->isLocked());
  EXPECT_TRUE(document->unsupportedFeatures().empty());
  // Connected after opening, so it counts the notices of the unlocking alone: both features arrive
  // in one assignment.
  int notices = 0;
  QObject::connect(document.get(), &PDFFileDocument::unsupportedFeaturesChanged, [&] { ++notices; });
  ASSERT_TRUE(document->unlock("user"));
  EXPECT_EQ(document->unsupportedFeatures(), both);
  EXPECT_EQ(notices, 1);
}

TEST_F(DocumentOpeningTest, PermissionSnapshotsOfEncryptedCorpusFilesAgreeWithQpdf) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not available";
  // Counts the file and password pairs that reached the comparison. The floor at the end keeps the
  // test from passing when the skips above leave almost nothing checked.
  int checked = 0;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) {
    const std::string file = row.at("file");
    const std::string path = testsupport::corpusFile(file);
    for (const std::string& password : {row.at("user_password"), row.at("owner_password")}) {
      if (password == "?") continue;
      SCOPED_TRACE(file + " / \"" + password + "\"");
      const std::string report = testsupport::qpdfShowEncryption(path, password);
      if (report.find("P = ") == std::string::npos) continue;  // qpdf cannot open it with this password
      const auto document = PDFFileDocument::initWithData(testsupport::readBytes(path));
      // A file whose user password is empty opens unlocked; the owner password is then given to unlock.
      if (document->isLocked() || !password.empty()) {
        ASSERT_TRUE(document->unlock(password));
      }
      const document::PermissionSnapshot snapshot = document::permissionSnapshot(*document->pdf());
      EXPECT_TRUE(snapshot.isEncrypted);
      EXPECT_FALSE(snapshot.isLocked);
      if (report.find("Supplied password is owner password") != std::string::npos) {
        // Unlocked as its owner: every flag.
        EXPECT_EQ(snapshot, (document::PermissionSnapshot{true, true, true, true, true, true, true, false}));
      } else {
        // Low resolution is the weaker printing right, so a file that permits only that still
        // counts as printable.
        EXPECT_EQ(snapshot.allowsPrinting, testsupport::qpdfAllows(report, "print low resolution"));
        EXPECT_EQ(snapshot.allowsCopying, testsupport::qpdfAllows(report, "extract for any purpose"));
        // qpdf reports the kinds of modification on separate lines, and each flag is held against
        // its own: general changes, assembly, annotations and forms can differ within one file.
        EXPECT_EQ(snapshot.allowsDocumentChanges, testsupport::qpdfAllows(report, "modify other"));
        EXPECT_EQ(snapshot.allowsDocumentAssembly, testsupport::qpdfAllows(report, "modify document assembly"));
        EXPECT_EQ(snapshot.allowsCommenting, testsupport::qpdfAllows(report, "modify annotations"));
        EXPECT_EQ(snapshot.allowsFormFieldEntry, testsupport::qpdfAllows(report, "modify forms"));
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 20);
}

}  // namespace
