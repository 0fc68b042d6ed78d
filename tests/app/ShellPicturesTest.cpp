// Pictures of the window's notices and sheets as the user sees them: the moved-file banner, the error alert,
// the password cover, Go to Page with its hint and the find bar with its highlights. Written to the test
// folder ("window-pictures") to be looked at; under xvfb-run (QT_QPA_PLATFORM=xcb) with the desktop's drawing.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include "AppFixtures.h"
#include "InspectorTestSupport.h"
#include "app/FindBar.h"
#include "app/GoToPageSheet.h"
#include "app/InspectorFieldList.h"
#include "app/InspectorSidebar.h"
#include "app/MovedFileBanner.h"
#include "document/MovedFileNotice.h"
#include "document/PDFFileDocument.h"
#include "platform/ui/CommandBus.h"
#include "support/QtTestChecks.h"

namespace {

QString picturePath(const QString& name) {
  const QString folder = QString(RAVAVIDIR_TEST_TMP) + "/window-pictures";
  QDir().mkpath(folder);
  return folder + "/" + name;
}

// The window with a dialog of its drawn over its middle: what the screen shows, also without a screen.
QImage windowWith(QWidget* window, QWidget* dialog) {
  QImage picture = window->grab().toImage();
  if (!dialog) return picture;
  const QPixmap front = dialog->grab();
  QPainter painter(&picture);
  painter.drawPixmap((picture.width() - front.width()) / 2, 60, front);
  return picture;
}

void show(app::DocumentWindow* window) {
  window->resize(1000, 700);
  apptest::activate(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTRY_VERIFY(window->hostWindow());
  QTest::qWait(300);
}

TEST(ShellPictures, BannerAlertCoverGoToPageAndFind) {
  testsupport::TempDir dir;
  apptest::Application application;
  std::vector<std::vector<std::string>> pages;
  for (int i = 0; i < 4; ++i) pages.push_back({"Hello from page " + std::to_string(i + 1), "and hello again"});
  app::DocumentWindow* window = apptest::openWindow(application, apptest::writeFile(dir, "Powitanie.pdf", apptest::linesPdf(pages)));
  ASSERT_NE(window, nullptr);
  show(window);

  application.context.bus().post(QString::fromLatin1(document::inaccessibleFileMoveName),
                                 QVariant::fromValue<QObject*>(window->hostWindow()),
                                 document::inaccessibleFileMoveInfo(false, document::movedFileMessage("Powitanie.pdf"),
                                                                    "Powitanie.pdf"));
  ASSERT_TRUE(window->movedFileBanner()->isVisible());
  QTest::qWait(100);
  EXPECT_TRUE(window->grab().save(picturePath("shell-banner.png")));

  window->showError("The file could not be saved.", "Powitanie.pdf");
  QTest::qWait(100);
  EXPECT_TRUE(windowWith(window, window->errorAlert()).save(picturePath("shell-alert.png")));
  window->errorAlert()->accept();

  window->setShowFind(true);
  window->findBar()->setQuery("hello");
  window->findBar()->search();
  QTest::qWait(500);
  EXPECT_TRUE(window->grab().save(picturePath("shell-find.png")));

  apptest::activate(window);
  application.context.bus().post("ravavidir.goToPage");
  ASSERT_NE(window->goToPageSheet(), nullptr);
  window->goToPageSheet()->field()->setText("9");
  QTest::qWait(100);
  EXPECT_TRUE(windowWith(window, window->goToPageSheet()).save(picturePath("shell-go-to-page.png")));
  window->goToPageSheet()->reject();

  const std::string locked = apptest::encrypted(apptest::pagesPdf(2), "tajne", "owner");
  if (locked.empty()) return;
  app::DocumentWindow* covered = apptest::openWindow(application, apptest::writeFile(dir, "Zamek.pdf", locked));
  ASSERT_NE(covered, nullptr);
  show(covered);
  EXPECT_TRUE(covered->grab().save(picturePath("shell-password-cover.png")));
}

// A corpus form in the window: the inspector's radio picker opened on Colour, then the alert of a save that
// had to fall back to the package (a value for a field the file does not have).
TEST(ShellPictures, RadioPickerAndFallbackAlert) {
  const QString form = QStringLiteral(RAVAVIDIR_CORPUS_DIR "/files/gen-lo-form.pdf");
  if (!QFile::exists(form)) GTEST_SKIP() << "corpus missing";
  testsupport::TempDir dir;
  apptest::Application application;
  QFile source(form);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  app::DocumentWindow* window =
      apptest::openWindow(application, apptest::writeFile(dir, "form.pdf", source.readAll().toStdString()));
  ASSERT_NE(window, nullptr);
  show(window);
  auto* sidebar = qobject_cast<app::InspectorSidebar*>(window->inspector()->widget());
  ASSERT_NE(sidebar, nullptr);
  QTRY_VERIFY(apptest::editorOf<QComboBox>(*sidebar->fieldList(), "Colour"));
  auto* colour = apptest::editorOf<QComboBox>(*sidebar->fieldList(), "Colour");
  EXPECT_EQ(colour->currentText(), "Green");
  sidebar->ensureWidgetVisible(colour, 0, 200);
  colour->showPopup();
  QTest::qWait(200);
  QImage picker = window->grab().toImage();
  if (QWidget* popup = colour->view()->window(); popup && popup->isVisible()) {
    QPainter painter(&picker);
    painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  }
  EXPECT_TRUE(picker.save(picturePath("radio-picker.png")));
  colour->hidePopup();

  window->document()->mergeFieldValues({{"Nowhere", "x"}});
  QAction* save = apptest::menuAction(window, "Save");
  ASSERT_NE(save, nullptr);
  save->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(window->errorAlert(), 30'000);
  EXPECT_TRUE(window->errorMessage()->contains("own format"));
  EXPECT_EQ(window->errorAlert()->informativeText(), "form.pdf");
  EXPECT_TRUE(windowWith(window, window->errorAlert()).save(picturePath("fallback-alert.png")));
}

}  // namespace
