// The first window opens a PDF and shows its page, or says why it cannot.

#include <gtest/gtest.h>

#include <QLabel>

#include "app/FirstPageWindow.h"
#include "support/TestSupport.h"

// The name ends in .pdf but the bytes are plain text, so the message has to come from reading the
// content and not from the extension.
TEST(FirstPageWindow, FileThatIsNotAPdfShowsTheMessage) {
  testsupport::TempDir dir;
  const std::string path = dir.file("notes.pdf");
  testsupport::writeBytes(path, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
  app::FirstPageWindow window;
  window.openFile(QString::fromStdString(path));
  EXPECT_EQ(window.message(), "This file is not a valid PDF.");
}

TEST(FirstPageWindow, PdfShowsItsFirstPage) {
  RAV_REQUIRE_CORPUS();
  app::FirstPageWindow window;
  window.resize(800, 600);
  window.openFile(QString::fromStdString(testsupport::corpusFile("gen-lo-form.pdf")));
  EXPECT_TRUE(window.message().isEmpty());
  const auto* label = window.findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  // A pixmap that is not null proves that a page was drawn, not that it was drawn correctly.
  EXPECT_FALSE(label->pixmap().isNull());
}
