// A document window as the user meets it: its state when new, the page and zoom controls, what a locked or
// restricted file allows, the thumbnail toggle of one window and the settings every window follows.

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include "AppFixtures.h"
#include "app/AppSettings.h"
#include "app/ControlBar.h"
#include "app/DocumentWindow.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/ui/PageView.h"
#include "support/GeneratedDocuments.h"
#include "support/QtTestChecks.h"

namespace {

using apptest::Application;
using apptest::menuAction;
using apptest::openWindow;


TEST(DocumentWindow, ANewWindowStartsFresh) {
  Application application;
  // Starting without any files gives one untitled document in its own window, which the tests here
  // use as their plain case.
  ASSERT_TRUE(application.context.start({}));
  ASSERT_EQ(application.context.windows().size(), 1u);
  app::DocumentWindow* window = application.context.windows().front();
  EXPECT_EQ(window->tool(), editor::EditorTool::select);
  EXPECT_EQ(window->markupColor(), QColor(255, 204, 0));
  EXPECT_EQ(window->inkColor(), QColor(255, 59, 48));
  EXPECT_EQ(window->inkWidth(), 2.0);
  EXPECT_TRUE(window->showThumbnails());
  EXPECT_TRUE(window->showInspector());
  EXPECT_FALSE(window->showFind());
  EXPECT_EQ(window->zoom(), app::PageZoom::fit());
  EXPECT_EQ(window->zoomEpoch(), 1u);
  EXPECT_EQ(window->size(), QSize(1200, 800));
  // The [*] is Qt's placeholder for the mark of an edited document. The property returns it
  // unchanged even when no mark is shown.
  EXPECT_EQ(window->windowTitle(), "Untitled PDF[*]");
  EXPECT_FALSE(window->isWindowModified());
  app::ControlBar* bar = window->controlBar();
  // This asks whether the label was hidden itself, so the answer does not depend on whether the
  // window is on screen.
  EXPECT_TRUE(bar->zoomLabel()->isHidden());
  EXPECT_TRUE(bar->markupControls()->isHidden());
  EXPECT_EQ(bar->toolPicker()->currentText(), "Select");
  EXPECT_EQ(bar->toolPicker()->count(), 9);
  // The slider works in tenths of a point, so 20 is the pen width of 2.0 checked above.
  EXPECT_EQ(bar->inkWidthSlider()->value(), 20);
  EXPECT_EQ(bar->pageLabel()->text(), "Page 1 of 1");
  EXPECT_TRUE(window->thumbnailColumn()->isVisibleTo(window));
  EXPECT_TRUE(window->inspector()->isVisibleTo(window));
  EXPECT_GE(window->inspector()->widget()->minimumWidth(), 240);
  EXPECT_LE(window->inspector()->widget()->maximumWidth(), 360);
  // The platform window is known one turn after the window first showed.
  EXPECT_EQ(window->hostWindow(), nullptr);
  QTRY_VERIFY(window->hostWindow() != nullptr);
  EXPECT_EQ(window->hostWindow(), window->windowHandle());
}

TEST(DocumentWindow, ZoomStepsShowTheirLabelAndFitRaisesTheEpochEachTime) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  app::ControlBar* bar = window->controlBar();
  bar->fitButton()->click();
  bar->fitButton()->click();
  // The epoch starts at 1 and goes up with each click although the zoom is already "fit". The zoom
  // value alone would not change, so the epoch is what tells a repeated request apart.
  EXPECT_EQ(window->zoomEpoch(), 3u);
  EXPECT_EQ(window->zoom(), app::PageZoom::fit());
  EXPECT_TRUE(bar->zoomLabel()->isHidden());
  bar->zoomInButton()->click();
  // The first step leaves fit for a fixed scale counted from 100%, not from whatever scale the
  // fitted page happened to have.
  EXPECT_EQ(bar->zoomLabel()->text(), "125%");
  EXPECT_FALSE(bar->zoomLabel()->isHidden());
  // The canvas follows on the next turn.
  QTRY_COMPARE(window->canvas()->scaleFactor(), 1.25);
  EXPECT_FALSE(window->canvas()->autoScales());
  bar->zoomOutButton()->click();
  bar->zoomOutButton()->click();
  // Steps multiply or divide by 1.25: from 125% the first step out gives 100% and the second 80%.
  EXPECT_EQ(bar->zoomLabel()->text(), "80%");
  EXPECT_EQ(window->zoomEpoch(), 3u);  // only Fit moves it
  // Fit again fits the page to the window.
  bar->fitButton()->click();
  EXPECT_EQ(window->zoomEpoch(), 4u);
  QTRY_VERIFY(window->canvas()->autoScales());
  EXPECT_NEAR(window->canvas()->scaleFactor(), window->canvas()->scaleFactorForSizeToFit(), 1e-9);
}

TEST(DocumentWindow, PageButtonsFollowTheCurrentPage) {
  testsupport::TempDir dir;
  struct Case {
    int pages;
    int current;
    bool previous;
    bool next;
    const char* label;
  };
  const Case cases[] = {
      {3, 0, false, true, "Page 1 of 3"},
      {3, 1, true, true, "Page 2 of 3"},
      {3, 2, true, false, "Page 3 of 3"},
      {1, 0, false, false, "Page 1 of 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Application application;
    // The file is named after its page count, so the three cases with three pages write the same
    // file again. The application is new each time, so no window is carried over.
    app::DocumentWindow* window =
        openWindow(application, apptest::writeFile(dir, "Strony " + std::to_string(c.pages) + ".pdf",
                                                   apptest::pagesPdf(c.pages)));
    ASSERT_NE(window, nullptr);
    // The request goes to the document, which holds the current page; the bar and the canvas
    // follow it. The index counts from 0 and the label from 1.
    window->document()->requestGoToPage(c.current);
    QTRY_COMPARE(window->document()->currentPageIndex(), c.current);
    app::ControlBar* bar = window->controlBar();
    QTRY_COMPARE(bar->pageLabel()->text(), QString(c.label));
    EXPECT_EQ(bar->previousButton()->isEnabled(), c.previous);
    EXPECT_EQ(bar->nextButton()->isEnabled(), c.next);
    QTRY_COMPARE(window->canvas()->currentPageIndex(), c.current);  // the canvas follows on its next update
  }
}

TEST(DocumentWindow, NextAndPreviousTurnEveryPage) {
  testsupport::TempDir dir;
  Application application;
  app::DocumentWindow* window = openWindow(application, apptest::writeFile(dir, "Έγγραφο.pdf", apptest::pagesPdf(5)));
  ASSERT_NE(window, nullptr);
  app::ControlBar* bar = window->controlBar();
  for (int page = 1; page < 5; ++page) {
    bar->nextButton()->click();
    // Waiting for the canvas after each click makes sure that every page is really reached, where
    // fast clicks could run together.
    QTRY_COMPARE(window->canvas()->currentPageIndex(), page);
  }
  QTRY_VERIFY(!bar->nextButton()->isEnabled());
  // Turning pages in the canvas moves the buttons and the label too.
  window->canvas()->goToPage(0);
  QTRY_COMPARE(bar->pageLabel()->text(), QString("Page 1 of 5"));
  EXPECT_FALSE(bar->previousButton()->isEnabled());
}

TEST(DocumentWindow, ALongDocumentOpensOnItsFirstPageAndGoesToItsLast) {
  testsupport::TempDir dir;
  Application application;
  const auto& bytes = testsupport::twoThousandPageFile();
  app::DocumentWindow* window =
      openWindow(application, apptest::writeFile(dir, "Dwa tysiące.pdf", std::string(bytes.begin(), bytes.end())));
  ASSERT_NE(window, nullptr);
  app::ControlBar* bar = window->controlBar();
  // The label is read without waiting, so the full page count has to be known by the time the
  // window is returned.
  EXPECT_EQ(bar->pageLabel()->text(), "Page 1 of 2000");
  window->document()->requestGoToPage(1999);
  QTRY_COMPARE(bar->pageLabel()->text(), QString("Page 2000 of 2000"));
  QTRY_COMPARE(window->canvas()->currentPageIndex(), 1999);
  EXPECT_FALSE(bar->nextButton()->isEnabled());
  EXPECT_TRUE(bar->previousButton()->isEnabled());
}

TEST(DocumentWindow, PermissionsDecideWhatIsEnabledAndUnlockingNeedsNoOtherAction) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  const std::string plain = apptest::pagesPdf(2);
  struct Case {
    const char* name;
    std::string bytes;
    bool locked;
    bool print;
    bool pages;
  };
  // A user password locks the file, which takes away printing and page changes as well. With an
  // empty user password the file opens at once, and each restriction switches off its own button
  // and leaves the other alone.
  const Case cases[] = {
      {"plain", plain, false, true, true},
      {"locked", apptest::encrypted(plain, "tajne", "właściciel"), true, false, false},
      {"no printing", apptest::encrypted(plain, "", "owner", {"--print=none"}), false, false, true},
      {"no assembly", apptest::encrypted(plain, "", "owner", {"--assemble=n"}), false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Application application;
    app::DocumentWindow* window = openWindow(application, apptest::writeFile(dir, std::string(c.name) + ".pdf", c.bytes));
    ASSERT_NE(window, nullptr);
    app::ControlBar* bar = window->controlBar();
    EXPECT_EQ(window->passwordCover()->isVisibleTo(window), c.locked);
    if (c.locked) {
      // The cover has to reach over the whole central area, so that nothing under it can be seen
      // or clicked.
      EXPECT_TRUE(window->passwordCover()->geometry().contains(window->centralWidget()->geometry()));
    }
    EXPECT_EQ(bar->toolPicker()->isEnabled(), !c.locked);
    EXPECT_EQ(bar->fontsButton()->isEnabled(), !c.locked);
    EXPECT_EQ(bar->pagesButton()->isEnabled(), c.pages);
    EXPECT_EQ(bar->printButton()->isEnabled(), c.print);
    // Under the cover everything is out of reach; the bar itself would still offer export and find.
    EXPECT_EQ(window->centralWidget()->isEnabled(), !c.locked);
    EXPECT_EQ(window->inspector()->isEnabled(), !c.locked);
    // This looks at the button and its parents below the central widget but not at that widget
    // itself. It therefore gives the button's own state even while the cover disables everything
    // around it.
    EXPECT_TRUE(bar->exportButton()->isEnabledTo(window->centralWidget()));
    EXPECT_TRUE(bar->findButton()->isEnabledTo(window->centralWidget()));
    EXPECT_EQ(window->canvas()->pageCount(), c.locked ? 0 : 2);
  }
  Application application;
  app::DocumentWindow* window =
      openWindow(application, apptest::writeFile(dir, "Zamek.pdf", apptest::encrypted(plain, "tajne", "owner")));
  ASSERT_NE(window, nullptr);
  // The password is given to the document directly and nothing else is called, so the window has
  // to notice the change by itself.
  ASSERT_TRUE(window->document()->unlock("tajne"));
  app::ControlBar* bar = window->controlBar();
  QTRY_VERIFY(!window->passwordCover()->isVisibleTo(window));
  EXPECT_TRUE(bar->toolPicker()->isEnabled());
  EXPECT_TRUE(bar->fontsButton()->isEnabled());
  EXPECT_TRUE(bar->pagesButton()->isEnabled());
  EXPECT_TRUE(bar->printButton()->isEnabled());
  QTRY_COMPARE(window->canvas()->pageCount(), 2);
}

TEST(DocumentWindow, ThumbnailsKeyAndButtonToggleThisWindowOnly) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  // The new document's window is added after the first, so index 1 below is the newer one.
  application.context.controller().newDocument();
  ASSERT_EQ(application.context.windows().size(), 2u);
  app::DocumentWindow* other = application.context.windows()[0];
  app::DocumentWindow* window = application.context.windows()[1];
  // A key shortcut goes to the active window, so with two windows open the intended one has to be
  // activated first.
  apptest::activate(window);
  QTest::keyClick(window, Qt::Key_F9);
  EXPECT_FALSE(window->showThumbnails());
  EXPECT_FALSE(window->thumbnailColumn()->isVisibleTo(window));
  EXPECT_FALSE(menuAction(window, "Thumbnails")->isChecked());
  EXPECT_EQ(window->thumbnailsToggle()->toolTip(), "Show thumbnails");
  EXPECT_TRUE(other->showThumbnails());
  EXPECT_TRUE(menuAction(other, "Thumbnails")->isChecked());
  EXPECT_EQ(other->thumbnailsToggle()->toolTip(), "Hide thumbnails");
  // The toolbar action has to bring the thumbnails back and set the menu's mark again, which shows
  // that the key, the menu and the button share one state.
  window->thumbnailsToggle()->trigger();
  EXPECT_TRUE(window->showThumbnails());
  EXPECT_TRUE(menuAction(window, "Thumbnails")->isChecked());
  // The inspector and find toggles are this window's too.
  window->controlBar()->inspectorButton()->click();
  window->controlBar()->findButton()->click();
  EXPECT_FALSE(window->inspector()->isVisibleTo(window));
  EXPECT_TRUE(window->showFind());
  EXPECT_TRUE(other->showInspector());
  EXPECT_FALSE(other->showFind());
}

TEST(DocumentWindow, FreshSettingsGiveTheDefaultsAndEveryWindowFollowsAChange) {
  Application application;
  // These are read before the application starts, so they are the defaults of an empty settings
  // file and not something a window wrote.
  EXPECT_FALSE(app::settings::value(app::settings::enableLiveText));
  EXPECT_FALSE(app::settings::value(app::settings::showMarkupControls));
  EXPECT_TRUE(app::settings::value(app::settings::acrobatMatchedRendering));
  ASSERT_TRUE(application.context.start({}));
  application.context.controller().newDocument();
  app::DocumentWindow* first = application.context.windows()[0];
  app::DocumentWindow* second = application.context.windows()[1];
  EXPECT_FALSE(menuAction(first, "Markup Colors and Pen Width")->isChecked());
  EXPECT_FALSE(menuAction(first, "Recognize Text in Scanned Pages")->isChecked());
  EXPECT_TRUE(menuAction(first, "Match Acrobat on Screen")->isChecked());

  // The change is made in one window and checked in both, as this is a stored setting and not the
  // state of a window.
  menuAction(first, "Markup Colors and Pen Width")->trigger();
  EXPECT_TRUE(app::settings::value(app::settings::showMarkupControls));
  for (app::DocumentWindow* window : {first, second}) {
    EXPECT_TRUE(window->controlBar()->markupControls()->isVisibleTo(window));
    EXPECT_TRUE(menuAction(window, "Markup Colors and Pen Width")->isChecked());
  }
  // The width slider counts tenths: its ends are 1 and 8 points.
  QSlider* slider = first->controlBar()->inkWidthSlider();
  EXPECT_EQ(slider->minimum(), 10);
  EXPECT_EQ(slider->maximum(), 80);
  slider->setValue(35);
  // The value 35 is 3.5 points. The other window stays at 2.0: showing the controls is shared, but
  // the pen width belongs to the window.
  EXPECT_DOUBLE_EQ(first->inkWidth(), 3.5);
  EXPECT_DOUBLE_EQ(second->inkWidth(), 2.0);
  // Switching it off from the second window shows that the setting can be changed from either
  // side.
  menuAction(second, "Markup Colors and Pen Width")->trigger();
  for (app::DocumentWindow* window : {first, second}) {
    EXPECT_FALSE(window->controlBar()->markupControls()->isVisibleTo(window));
  }
}

TEST(DocumentWindow, ColourPickersOfferNoOpacityAndSetThisWindowsColours) {
  Application application;
  // The setting is written before the start, so the window is built with its colour buttons
  // already showing.
  app::settings::setValue(app::settings::showMarkupControls, true);
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  // Each button is paired with the getter of the colour it sets, so a button wired to the wrong
  // colour would fail.
  const std::pair<QToolButton*, QColor (app::DocumentWindow::*)() const> pickers[] = {
      {window->controlBar()->markupColorButton(), &app::DocumentWindow::markupColor},
      {window->controlBar()->inkColorButton(), &app::DocumentWindow::inkColor},
  };
  for (const auto& [button, colour] : pickers) {
    SCOPED_TRACE(button->accessibleName().toStdString());
    button->click();
    QColorDialog* dialog = window->findChild<QColorDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    // The dialog has to open on the colour now in use, so accepting it without a choice changes
    // nothing.
    EXPECT_EQ(dialog->currentColor(), (window->*colour)());
    dialog->setCurrentColor(QColor(0, 90, 200));
    dialog->accept();
    EXPECT_EQ((window->*colour)(), QColor(0, 90, 200));
    // The closed dialog is deleted before the next pass. Otherwise the search by type could return
    // this old one instead of the dialog the next button opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(DocumentWindow, TitleShowsTheEditedDocumentNotTheUndoHistory) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  application.context.controller().newDocument();
  app::DocumentWindow* first = application.context.windows()[0];
  app::DocumentWindow* second = application.context.windows()[1];
  EXPECT_EQ(first->windowTitle(), "Untitled PDF[*]");
  EXPECT_EQ(second->windowTitle(), "Untitled PDF 2[*]");
  second->setPreservedDisplayName(QString("Skan.pdf"));
  EXPECT_EQ(second->windowTitle(), "Skan.pdf[*]");
  // A null name removes the override and the document's own name comes back, with its number.
  second->setPreservedDisplayName(QString());
  EXPECT_EQ(second->windowTitle(), "Untitled PDF 2[*]");
  // The mark is set on the document directly, without any change that could be undone, so the
  // title cannot be following the undo history.
  first->document()->markEdited();
  EXPECT_TRUE(first->isWindowModified());
  EXPECT_FALSE(second->isWindowModified());
  first->document()->clearEdited();
  EXPECT_FALSE(first->isWindowModified());
}

}  // namespace

namespace {

// An unedited document closes at once and is deleted in that turn; its window goes a turn later. A settings
// write in the same turn reaches the window and its canvas meanwhile, which must not touch the document.
TEST(DocumentWindow, SettingChangedInTheTurnTheDocumentClosesTouchesNothingGone) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  // The guarded pointer turns null when the window is deleted, so the test can wait for that
  // without touching freed memory.
  const QPointer<app::DocumentWindow> watched(window);
  window->setTool(editor::EditorTool::draw);  // an update of the canvas is queued
  application.context.controller().close(window->document());
  // Both settings are written before any events run, so the window still exists and is told of
  // them although its document is closing.
  app::settings::setValue(app::settings::showMarkupControls, true);
  app::settings::setValue(app::settings::enableLiveText, true);
  QTRY_VERIFY(watched.isNull());
  // One more write after the window is gone checks that no notification still leads to it.
  app::settings::setValue(app::settings::showMarkupControls, false);
}

}  // namespace
