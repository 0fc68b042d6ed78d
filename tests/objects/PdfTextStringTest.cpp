/*
 * Checks which token form pdfTextString chooses: printable ASCII stays a literal string, while one
 * parenthesis, backslash, control or non-ASCII character turns the whole text into UTF-16BE hex
 * behind FEFF, with a surrogate pair for the emoji.
 */
#include <gtest/gtest.h>

#include "objects/PdfTextString.h"

namespace objects {
namespace {

TEST(PdfTextString, LiteralWhenNothingNeedsEscapingElseUtf16Hex) {
  struct Case {
    QString text;
    std::string token;
  };
  const std::vector<Case> cases = {
      {"abc", "(abc)"},
      {"", "()"},
      {"a(b", "<FEFF006100280062>"},
      {"a)b", "<FEFF006100290062>"},
      {"a\\b", "<FEFF0061005C0062>"},
      {QString::fromUtf8("é"), "<FEFF00E9>"},
      {QString::fromUtf8("😀"), "<FEFFD83DDE00>"},
      {"line\nbreak", "<FEFF006C0069006E0065000A0062007200650061006B>"},
      {"~ !", "(~ !)"},
      {QString(QChar(0x7F)), "<FEFF007F>"},
  };
  for (const auto& c : cases) EXPECT_EQ(pdfTextString(c.text), c.token) << c.text.toStdString();
}

}  // namespace
}  // namespace objects
