/*
 * Checks the helpers that recognise and add the .pdf extension, then the message and the map of
 * values used when a file moves out of the program's reach. Text goes in as UTF-8 literals through
 * QString::fromUtf8, so accented and Greek names are compared as characters. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "document/MovedFileNotice.h"
#include "document/PDFExtension.h"

namespace {

using document::ensurePDFExtension;
using document::hasPDFExtension;

struct ExtensionCase {
  const char* name;
  bool has;
  const char* ensured;
};

TEST(PDFExtension, NamesFromTheSaveDialog) {
  // The extension matches in any letter case, and a name that has it keeps its spelling. An empty
  // name stays empty. A trailing dot is reused, so "a." becomes "a.pdf" and not "a..pdf".
  const ExtensionCase cases[] = {
      {"", false, ""},
      {"Report", false, "Report.pdf"},
      {"Report.pdf", true, "Report.pdf"},
      {"a.b.PDF", true, "a.b.PDF"},
      {"Scan.Pdf", true, "Scan.Pdf"},
      {"a.txt", false, "a.txt.pdf"},
      {"a.", false, "a.pdf"},
      {"archive.pdf.gz", false, "archive.pdf.gz.pdf"},
      // A leading dot starts a hidden name, not an extension.
      {".pdf", false, ".pdf.pdf"},
      {".hidden.pdf", true, ".hidden.pdf"},
      // Only the last component counts: a dot in a folder's name is no extension.
      {"/home/ewa/faktury.2026/Zażółć", false, "/home/ewa/faktury.2026/Zażółć.pdf"},
      {"/home/ewa/dokumenty.pdf/Καλημέρα", false, "/home/ewa/dokumenty.pdf/Καλημέρα.pdf"},
      {"/home/jan/Příliš.PDF", true, "/home/jan/Příliš.PDF"},
      {"folder.d/.pdf", false, "folder.d/.pdf.pdf"},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(hasPDFExtension(name), c.has) << c.name;
    EXPECT_EQ(ensurePDFExtension(name), QString::fromUtf8(c.ensured)) << c.name;
    // Applying it twice changes nothing more.
    EXPECT_EQ(ensurePDFExtension(ensurePDFExtension(name)), QString::fromUtf8(c.ensured)) << c.name;
  }
}

TEST(MovedFileNotice, BannerTextWithAndWithoutAName) {
  // The name opens the sentence as given; for an empty one "The file" stands in.
  const std::pair<const char*, const char*> cases[] = {
      {"Report.pdf", "Report.pdf was moved somewhere RAV Avidir can't access. Use Save As to keep your changes."},
      {"Copy.pdf", "Copy.pdf was moved somewhere RAV Avidir can't access. Use Save As to keep your changes."},
      {"Świadectwo.pdf",
       "Świadectwo.pdf was moved somewhere RAV Avidir can't access. Use Save As to keep your changes."},
      {"", "The file was moved somewhere RAV Avidir can't access. Use Save As to keep your changes."},
  };
  for (const auto& [name, message] : cases)
    EXPECT_EQ(document::movedFileMessage(QString::fromUtf8(name)), QString::fromUtf8(message)) << name;
  EXPECT_STREQ(document::inaccessibleFileMoveName, "ravavidir.inaccessibleFileMove");
}

TEST(MovedFileNotice, UserInfoHoldsOnlyTheKeysThatApply) {
  const QVariantMap detached = document::inaccessibleFileMoveInfo(false, "m", "Form");
  // QVariantMap keeps its keys sorted, so this list is alphabetical whatever the order of
  // insertion.
  EXPECT_EQ(detached.keys(), (QStringList{"displayName", "message"}));
  EXPECT_EQ(detached.value("displayName").toString(), "Form");
  // An empty display name is left out, the message stays.
  EXPECT_EQ(document::inaccessibleFileMoveInfo(false, "m", "").keys(), QStringList{"message"});
  // With the flag set, the map holds the clear key alone, without message or name.
  const QVariantMap cleared = document::inaccessibleFileMoveInfo(true);
  EXPECT_EQ(cleared.keys(), QStringList{"clear"});
  EXPECT_TRUE(cleared.value("clear").toBool());
}

}  // namespace
