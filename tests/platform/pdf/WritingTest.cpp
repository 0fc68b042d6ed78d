/*
 * Edits small documents and corpus files through pdf::Document, saves them, and judges the bytes
 * by reopening them and by running qpdf on them. An incremental save must begin with the bytes the
 * document was opened from, so those are the yardstick for the prefix and for cutting out the
 * update. A whole write produces a new file, encrypted when passwords are given, and must not
 * disturb the open document it came from. Page sizes serve as page identities: each page built
 * here has its own size, so a media box tells which page ended up where.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Fixtures.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageAnnotations.h"

using pdftest::qpdfCheck;

namespace {

core::Bytes original(const pdf::Document& document) {
  return core::Bytes(document.openedBytes().begin(), document.openedBytes().end());
}

TEST(IncrementalWriteTest, KeepsTheOpenedBytesAsPrefixAndCarriesTheEdits) {
  auto document = pdftest::documentWithPageSizes({{200, 300}, {400, 500}, {600, 700}});
  const core::Bytes before = original(*document);
  // The sizes now run 400x500, 600x700, 200x300, so the rotation set next belongs to the 400x500
  // page, and the old first page is looked for at index 2.
  document->movePage(0, 2);
  document->page(0)->setRotation(90);
  document->setAttributes({{"Title", "Moved"}});

  const core::Bytes saved = document->writeIncremental();
  ASSERT_GT(saved.size(), before.size());
  EXPECT_TRUE(pdftest::startsWith(saved, before));
  const auto check = qpdfCheck(saved);
  EXPECT_TRUE(check.passed) << check.output;

  auto reopened = pdf::Document::open(saved);
  ASSERT_EQ(reopened->pageCount(), 3);
  EXPECT_EQ(pdftest::sizeOf(reopened->page(0)->bounds(pdf::Box::media)), std::make_pair(400.f, 500.f));
  EXPECT_EQ(pdftest::sizeOf(reopened->page(2)->bounds(pdf::Box::media)), std::make_pair(200.f, 300.f));
  EXPECT_EQ(reopened->page(0)->rotation(), 90);
  EXPECT_EQ(reopened->attributes().at("Title"), "Moved");
}

// MuPDF damages the second of two incremental saves of one open document; each save here must stand alone.
TEST(IncrementalWriteTest, TwoSavesInARowAreBothValidAndCumulative) {
  auto document = pdftest::documentWithPageSizes({{200, 300}, {400, 500}});
  const core::Bytes before = original(*document);
  // Index 2 equals the page count, so the blank page goes to the end. After page 0 is removed
  // below, 400x500 and 111x222 are left, which is what the second save must show.
  document->insertBlankPage(2, gfx::Rect::fromEdges(0, 0, 111, 222));
  const core::Bytes first = document->writeIncremental();
  document->removePage(0);
  document->setAttributes({{"Subject", "second"}});
  // The second save has to carry the insertion as well as the removal, although the first save
  // already wrote the insertion. Its prefix is checked against the opened bytes, not against the
  // first save.
  const core::Bytes second = document->writeIncremental();

  for (const auto* saved : {&first, &second}) {
    EXPECT_TRUE(pdftest::startsWith(*saved, before));
    const auto check = qpdfCheck(*saved);
    EXPECT_TRUE(check.passed) << check.output;
  }
  auto reopened = pdf::Document::open(second);
  ASSERT_EQ(reopened->pageCount(), 2);
  EXPECT_EQ(pdftest::sizeOf(reopened->page(0)->bounds(pdf::Box::media)), std::make_pair(400.f, 500.f));
  EXPECT_EQ(pdftest::sizeOf(reopened->page(1)->bounds(pdf::Box::media)), std::make_pair(111.f, 222.f));
  EXPECT_EQ(reopened->attributes().at("Subject"), "second");

  // Saving the reopened result again appends to it in turn.
  reopened->page(0)->setRotation(180);
  // This document was opened from the second save, so the whole of that save, its own update
  // included, is now the prefix to keep.
  const core::Bytes third = reopened->writeIncremental();
  EXPECT_TRUE(pdftest::startsWith(third, second));
  EXPECT_TRUE(qpdfCheck(third).passed);
  EXPECT_EQ(pdf::Document::open(third)->page(0)->rotation(), 180);
}

// The objects an update of `saved` after `before` holds.
int objectsInUpdate(const core::Bytes& saved, const core::Bytes& before) {
  // The slice needs a save at least as long as the opened bytes; otherwise the start iterator
  // would lie past the end.
  const std::string update(saved.begin() + static_cast<std::ptrdiff_t>(before.size()), saved.end());
  // The leading newline and the two numbers keep "endobj" from counting as a header. An object is
  // counted each time it is written, so the same object written twice counts twice.
  const std::regex header("\n[0-9]+ [0-9]+ obj");
  return static_cast<int>(std::distance(std::sregex_iterator(update.begin(), update.end(), header), std::sregex_iterator()));
}

// A text box moved about and typed into gets a new appearance each time; the update carries the one it
// shows, not every one it had on the way.
TEST(IncrementalWriteTest, AppearancesReplacedOnTheWayAreNotWritten) {
  // Builds, edits and saves a fresh document on each call, so the two counts compared at the end
  // share no state. With 0 edits the box keeps its first place and the text "Draft"; with 20 it
  // ends at x 69 to 269 with "Draft 19".
  const auto boxSaved = [](int edits) {
    auto document = pdftest::documentWithPageSizes({{400, 500}});
    auto box = pdf::Annotation::create("FreeText", gfx::Rect::fromEdges(50, 50, 250, 80));
    box->setContents("Draft");
    document->page(0)->annotations().add(box);
    for (int k = 0; k < edits; ++k) {
      box->setBounds(gfx::Rect::fromEdges(50 + k, 50, 250 + k, 80));
      box->setContents("Draft " + std::to_string(k));
    }
    const core::Bytes saved = document->writeIncremental();
    EXPECT_TRUE(qpdfCheck(saved).passed);
    return objectsInUpdate(saved, original(*document));
  };
  // Were each edit to leave its appearance behind, the save after 20 edits would hold more objects
  // than the one without any.
  EXPECT_EQ(boxSaved(20), boxSaved(0));
}

TEST(WholeWriteTest, NewBlankDocumentIsAValidOnePageLetterFile) {
  auto document = pdf::Document::createBlank();
  const core::Bytes bytes = document->write();
  const auto check = qpdfCheck(bytes);
  EXPECT_TRUE(check.passed) << check.output;
  auto reopened = pdf::Document::open(bytes);
  ASSERT_EQ(reopened->pageCount(), 1);
  // 612 by 792 points is 8.5 by 11 inches at 72 points to the inch.
  EXPECT_EQ(pdftest::sizeOf(reopened->page(0)->bounds(pdf::Box::media)), std::make_pair(612.f, 792.f));
}

TEST(WholeWriteTest, ExportWithPasswordsIsAes128Revision4WithEverythingAllowed) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  auto document = pdftest::documentWithPageSizes({{200, 300}});
  struct Case {
    std::string user, owner;
  };
  // The three cases are both passwords, user only, and owner only. With owner only the file is
  // still encrypted but opens without asking, so the lock check below expects it unlocked.
  for (const Case& c : {Case{"u", "o"}, Case{"u", ""}, Case{"", "o"}}) {
    SCOPED_TRACE(c.user + "/" + c.owner);
    const core::Bytes bytes = document->write(pdf::WriteOptions{c.user, c.owner});
    // The first 8 bytes are the "%PDF-x.y" mark. Comparing as text works because both version
    // numbers are single digits: "%PDF-1.7" and "%PDF-2.0" pass, "%PDF-1.4" does not.
    const std::string header(bytes.begin(), bytes.begin() + 8);
    EXPECT_GE(header.compare("%PDF-1.6"), 0) << header;
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("e.pdf"), bytes);
    const std::string shown = testsupport::qpdfShowEncryption(dir.file("e.pdf"), c.user);
    EXPECT_NE(shown.find("R = 4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("stream encryption method: AESv2"), std::string::npos) << shown;
    // qpdf prints a line for each permission, and a single withheld one would put "not allowed" in
    // the listing.
    EXPECT_EQ(shown.find("not allowed"), std::string::npos) << shown;
    EXPECT_TRUE(qpdfCheck(bytes, c.user).passed);

    auto reopened = pdf::Document::open(bytes);
    EXPECT_EQ(reopened->isLocked(), !c.user.empty());
    if (!c.owner.empty()) {
      EXPECT_TRUE(reopened->unlock(c.owner));
      EXPECT_TRUE(reopened->isUnlockedAsOwner());
    }
  }
  // No passwords: not encrypted, the header stays as it was.
  const core::Bytes plain = document->write(pdf::WriteOptions{});
  EXPECT_FALSE(pdf::Document::open(plain)->isEncrypted());
}

// Every corpus file that MuPDF opens without repair gets an edit and one incremental update; encrypted
// ones stay encrypted and open with the same password in qpdf and poppler.
TEST(IncrementalWriteCorpusTest, EveryReadableFileTakesAnUpdate) {
  RAV_REQUIRE_CORPUS();
  std::map<std::string, std::string> userPasswords;
  // Only files listed in the password table get an entry; the lookup below falls back to an empty
  // password for the rest.
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) userPasswords[row.at("file")] = row.at("user_password");
  int written = 0;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string name = row.at("file");
    SCOPED_TRACE(name);
    const core::Bytes bytes = testsupport::readBytes(testsupport::corpusFile(name));
    std::shared_ptr<pdf::Document> document;
    try {
      document = pdf::Document::open(bytes);
    } catch (const pdf::NotAPdfError&) {
      // Only this error skips a file. Another exception from opening escapes the loop and fails
      // the test.
      continue;
    }
    const std::string password = userPasswords.count(name) ? userPasswords[name] : "";
    if (document->isLocked()) {
      ASSERT_TRUE(document->unlock(password));
    }
    if (!pdf_can_be_saved_incrementally(mupdf::context(), document->pdfDocument())) continue;  // repaired
    // When qpdf already objects to the file as it came, a failed check after the save would say
    // nothing about the update.
    if (row.at("qpdf_check") != "pass") continue;

    document->page(0)->setRotation(document->page(0)->rotation() + 90);
    // The existing attributes are read first and handed back together with the new keyword, so the
    // edit adds to them.
    auto attributes = document->attributes();
    attributes["Keywords"] = "edited";
    document->setAttributes(attributes);
    core::Bytes saved;
    ASSERT_NO_THROW(saved = document->writeIncremental());
    ++written;
    EXPECT_TRUE(pdftest::startsWith(saved, bytes));
    const auto check = qpdfCheck(saved, password);
    EXPECT_TRUE(check.passed) << check.output;
    auto reopened = pdf::Document::open(saved);
    EXPECT_EQ(reopened->isEncrypted(), document->isEncrypted());
    if (reopened->isLocked()) {
      EXPECT_TRUE(reopened->unlock(password));
    }
    EXPECT_EQ(reopened->attributes()["Keywords"], "edited");
    if (document->isEncrypted()) {
      EXPECT_TRUE(reopened->isEncrypted());
      if (testsupport::haveTool("pdftotext")) {
        testsupport::TempDir dir;
        testsupport::writeBytes(dir.file("s.pdf"), saved);
        std::vector<std::string> argv{"pdftotext"};
        if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
        // The closing "-" sends the extracted text to standard output; only the exit code matters
        // here.
        argv.insert(argv.end(), {dir.file("s.pdf"), "-"});
        EXPECT_EQ(testsupport::run(argv).exitCode, 0);
      }
    }
  }
  // Files are skipped for several reasons above, so this floor keeps the test from passing with
  // hardly a file written.
  EXPECT_GT(written, 30);
}

}  // namespace

namespace {

// Whole writes, plain or encrypted, must leave the live document as it was for later saves.
TEST(WholeWriteTest, LeavesTheLiveDocumentAsItWas) {
  auto document = pdftest::documentWithPageSizes({{200, 300}, {400, 500}});
  const int version = document->pdfDocument()->version;
  document->movePage(1, 0);
  // The handle is kept past the removal, so that the page can still be read after the whole write.
  auto removed = document->insertBlankPage(2, gfx::Rect::fromEdges(0, 0, 77, 77));
  document->removePage(2);
  const core::Bytes whole = document->write();
  EXPECT_EQ(pdftest::sizeOf(removed->bounds(pdf::Box::media)), std::make_pair(77.f, 77.f));
  // Nothing refers to the removed page any more, so the whole file leaves it out.
  EXPECT_EQ(std::string(whole.begin(), whole.end()).find("0 77 77]"), std::string::npos);
  // The encrypted bytes are dropped on purpose: what counts is that the document afterwards is
  // still unencrypted and has its old version number.
  document->write(pdf::WriteOptions{"u", "o"});
  document->page(1)->setRotation(270);
  EXPECT_FALSE(document->isEncrypted());
  EXPECT_EQ(document->pdfDocument()->version, version);

  // Page order after the move is 400x500, 200x300, so the rotation of 270 belongs to the 200x300
  // page. This save must carry both edits although two whole writes came in between.
  const core::Bytes saved = document->writeIncremental();
  const auto check = qpdfCheck(saved);
  EXPECT_TRUE(check.passed) << check.output;
  auto reopened = pdf::Document::open(saved);
  EXPECT_FALSE(reopened->isEncrypted());
  EXPECT_EQ(pdftest::sizeOf(reopened->page(0)->bounds(pdf::Box::media)), std::make_pair(400.f, 500.f));
  EXPECT_EQ(reopened->page(1)->rotation(), 270);
  EXPECT_FALSE(pdf::Document::open(document->write())->isEncrypted());
}

}  // namespace
