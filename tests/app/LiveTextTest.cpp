// "Recognize Text in Scanned Pages": a page that is only a picture of text gets the words read on it as
// text the user selects, copies and finds; turned off, the page has no text again.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSet>

#include "AppFixtures.h"
#include "app/AppSettings.h"
#include "app/DocumentWindow.h"
#include "app/FindBar.h"
#include "app/LiveText.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/TextSearch.h"
#include "platform/ui/PageView.h"
#include "support/QtTestChecks.h"

namespace {

// The letters and digits of each word, lower case, so that punctuation read differently is no miss.
QStringList wordsOf(const QString& text) {
  QStringList words;
  for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
    QString kept;
    for (QChar c : word.normalized(QString::NormalizationForm_KC)) {
      if (c.isLetterOrNumber()) kept += c.toLower();
    }
    if (!kept.isEmpty()) words << kept;
  }
  return words;
}

QString copyEverything(app::DocumentWindow* window) {
  QGuiApplication::clipboard()->setText(QString());
  apptest::menuAction(window, "Select All")->trigger();
  apptest::menuAction(window, "Copy")->trigger();
  QTest::qWait(50);
  return QGuiApplication::clipboard()->text();
}

TEST(LiveText, AScannedPageGetsItsWordsWhileTheSettingIsOn) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("pdftoppm") || !testsupport::haveTool("pdftotext")) GTEST_SKIP() << "poppler missing";
  testsupport::TempDir dir;
  // A page of text as a scanner gives it: an image at 150 dots per inch.
  const std::string source = testsupport::corpusFile("pub-pypdf-commented.pdf");
  ASSERT_EQ(testsupport::run({"pdftoppm", "-f", "1", "-l", "1", "-r", "150", "-png", "-singlefile", source,
                              dir.file("scan")}).exitCode, 0);
  auto scanned = pdf::Document::createEmpty();
  scanned->insertImagePage(0, testsupport::readBytes(dir.file("scan.png")));
  const auto bytes = scanned->write();
  const QString path = apptest::writeFile(dir, "Skan.pdf", std::string(bytes.begin(), bytes.end()));
  const QStringList original =
      wordsOf(QString::fromStdString(testsupport::run({"pdftotext", "-f", "1", "-l", "1", source, "-"}).out));
  ASSERT_GT(original.size(), 20);

  apptest::Application application;
  ASSERT_TRUE(application.context.start({path}));
  app::DocumentWindow* window = application.context.windows().front();
  EXPECT_TRUE(copyEverything(window).isEmpty()) << "the scan has no text of its own";

  app::settings::setValue(app::settings::enableLiveText, true);
  ASSERT_TRUE(window->liveText().isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!window->liveText().isBusy(), 120000);
  const QStringList copied = wordsOf(copyEverything(window));
  const QSet<QString> read(copied.begin(), copied.end());
  int found = 0;
  for (const QString& word : original) found += read.contains(word) ? 1 : 0;
  const double share = double(found) / original.size();
  std::printf("copied %d of %lld words of the page (%.1f %%)\n", found, static_cast<long long>(original.size()),
              share * 100);
  EXPECT_GE(share, 0.9);
  // Find sees the words too: the longest word of the page, found where it was read.
  QString longest;
  for (const QString& word : original) {
    if (word.size() > longest.size() && read.contains(word)) longest = word;
  }
  ASSERT_FALSE(longest.isEmpty());
  EXPECT_FALSE(pdf::findString(*window->document()->pdf(), longest.toStdString()).empty()) << longest.toStdString();
  // And so does the window's find bar.
  window->findBar()->setQuery(longest);
  window->findBar()->search();
  EXPECT_FALSE(window->findMatches().matches.empty());
  EXPECT_EQ(window->findBar()->counter()->text().endsWith(" of " + QString::number(window->findMatches().matches.size())),
            true);

  app::settings::setValue(app::settings::enableLiveText, false);
  EXPECT_TRUE(copyEverything(window).isEmpty());
  EXPECT_TRUE(pdf::findString(*window->document()->pdf(), longest.toStdString()).empty());
  // On again: what was read is kept, nothing is read twice.
  app::settings::setValue(app::settings::enableLiveText, true);
  EXPECT_FALSE(window->liveText().isBusy());
  EXPECT_FALSE(pdf::findString(*window->document()->pdf(), longest.toStdString()).empty());
}

}  // namespace
