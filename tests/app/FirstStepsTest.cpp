// What a user meets first: files that fail to open before any window is there, the control bar at the
// window's smallest size, the thumbnails button, the image dialog's filters, the font panel driven from a
// selected text box, the inspector's link and the program's quiet log.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "AppFixtures.h"
#include "app/AppSettings.h"
#include "app/CommandNames.h"
#include "app/ControlBar.h"
#include "app/DiagnosticLogging.h"
#include "app/GraphicalDisplay.h"
#include "app/InspectorFieldList.h"
#include "app/ThumbnailSplit.h"
#include "document/PDFFileDocument.h"
#include "editor/ToolTestView.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/CommandBus.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/FontPanel.h"
#include "support/QtTestChecks.h"

namespace {

using apptest::Application;

// The broken file has a PDF header and a catalog, but the page tree it points to, object 9, is not
// in it. The other path is never created. Comparing whole lists checks that each file gets one
// alert, with its own reason, in the order given.
TEST(FirstSteps, EachFileThatFailsToOpenGetsItsOwnAlertAndNoWindowOpens) {
  testsupport::TempDir dir;
  Application application;
  const QString broken = apptest::writeFile(dir, "Zepsuty.pdf", "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >>");
  const QString missing = QString::fromStdString(dir.file("Nie ma mnie.pdf"));
  EXPECT_FALSE(application.context.start({broken, missing}));
  EXPECT_TRUE(application.context.windows().empty());
  EXPECT_EQ(application.prompts.errors,
            QStringList({"Zepsuty.pdf: This file is not a valid PDF.", "Nie ma mnie.pdf: This file does not exist."}));
}

// Every control that is not in the bar is in the overflow menu; those in the bar lie side by side at their
// full size inside it.
void expectNoOverlap(app::ControlBar* bar) {
  // Only direct children count, as a control's inner widgets may overlap by design.
  // `isVisibleTo(bar)` asks whether a child would show with the bar, whatever the state of the
  // window around it.
  std::vector<QWidget*> shown;
  for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisibleTo(bar)) shown.push_back(child);
  }
  // Sorted by left edge, so comparing each control with the next one is enough to find an overlap.
  std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_FALSE(shown.empty());
  for (std::size_t index = 0; index < shown.size(); ++index) {
    QWidget* control = shown[index];
    const QString name = control->accessibleName().isEmpty() ? control->metaObject()->className() : control->accessibleName();
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(bar->rect().contains(control->geometry())) << "out of the bar";
    EXPECT_GE(control->width(), control->minimumSizeHint().width()) << "squeezed";
    if (index + 1 < shown.size()) {
      // `right()` is the last pixel inside the control, x + width - 1. A control at 0 that is 20
      // wide ends at 19, so a neighbour starting at 20 touches it without overlapping and passes.
      EXPECT_LT(control->geometry().right(), shown[index + 1]->x()) << "overlaps";
    }
  }
}

// Crowds the bar on purpose with markup controls, wide thumbnails, the zoom label and the
// inspector, then checks it at three window sizes. Both settings are written before `start`, so
// the window is built with them.
TEST(FirstSteps, TheControlBarNeverOverlapsAndOverflowsIntoItsMenu) {
  Application application;
  app::settings::setValue(app::settings::showMarkupControls, true);
  core::Settings::shared().setValue(app::ThumbnailSplit::widthSettingKey, 380);
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  apptest::activate(window);
  window->zoomIn();  // the zoom label shows too
  app::ControlBar* bar = window->controlBar();
  ASSERT_TRUE(window->showInspector());

  struct Case {
    const char* name;
    QSize size;
    bool overflows;
  };
  // 1 × 1 is below what the window allows, so it asks for the smallest size it can have. The
  // default size still overflows with everything switched on, and at 2600 wide every control has
  // to fit.
  const Case cases[] = {{"smallest", QSize(1, 1), true}, {"default", QSize(1200, 800), true}, {"wide", QSize(2600, 800), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->resize(c.size);
    // A window may take a new size late, or settle on its minimum instead of the size asked for,
    // so any of these outcomes is accepted. The wait after it gives the bar time to lay itself out
    // before it is measured.
    QTRY_VERIFY(window->size().width() >= c.size.width() || window->size() == window->minimumSize() ||
                window->size().width() == window->minimumSizeHint().width());
    QTest::qWait(100);
    apptest::saveScreenshot(window->grab().toImage(), QString("first-steps-control-bar-") + c.name);
    expectNoOverlap(bar);
    const std::vector<QWidget*> overflowed = bar->overflowedControls();
    // The overflow button must show exactly when it has something to hold: an empty menu is as
    // wrong as controls with no way to reach them.
    EXPECT_EQ(bar->overflowButton()->isVisibleTo(bar), !overflowed.empty());
    EXPECT_EQ(!overflowed.empty(), c.overflows);
    for (QWidget* control : overflowed) EXPECT_FALSE(control->isVisibleTo(bar));
    // Every control is in one place or the other.
    const std::vector<QWidget*> controls = {bar->thumbnailsButton(), bar->toolPicker(), bar->fontsButton(),
                                      bar->markupControls(), bar->previousButton(), bar->nextButton(),
                                      bar->pageLabel(), bar->fitButton(), bar->zoomOutButton(), bar->zoomInButton(),
                                      bar->zoomLabel(), bar->findButton(), bar->pagesButton(), bar->exportButton(),
                                      bar->printButton(), bar->inspectorButton()};
    for (QWidget* control : controls) {
      const bool inMenu = std::find(overflowed.begin(), overflowed.end(), control) != overflowed.end();
      // Not-equal works as "exactly one of the two". A control both in the bar and in the menu
      // fails, and so does one that is in neither. A control newly added to the bar is checked
      // here only once it is in the list above.
      EXPECT_NE(control->isVisibleTo(bar), inMenu) << control->accessibleName().toStdString();
    }
  }
}

// Shrinks the window until controls move into the menu, then uses the menu's entries in their
// place. Three pages are needed so that "Next page" has somewhere to go from the first.
TEST(FirstSteps, TheOverflowMenuActsLikeTheControlsItHolds) {
  testsupport::TempDir dir;
  Application application;
  app::DocumentWindow* window = apptest::openWindow(application, apptest::writeFile(dir, "Trzy.pdf", apptest::pagesPdf(3)));
  ASSERT_NE(window, nullptr);
  apptest::activate(window);
  window->resize(1, 1);
  app::ControlBar* bar = window->controlBar();
  QTRY_VERIFY(bar->overflowButton()->isVisible());
  QMenu* menu = bar->overflowButton()->menu();
  ASSERT_NE(menu, nullptr);
  // Queued before the menu opens and run once the event loop turns, which happens in the wait
  // below. `popup` returns at once, so the entries can be read afterwards without an open menu
  // catching the input.
  QTimer::singleShot(0, menu, [menu] { menu->hide(); });
  menu->popup(bar->mapToGlobal(QPoint(0, 0)));  // fills the menu
  QTRY_VERIFY(!menu->isVisible());
  QStringList titles;
  for (QAction* action : menu->actions()) titles << action->text();
  EXPECT_TRUE(titles.contains("Inspector")) << titles.join(", ").toStdString();
  EXPECT_TRUE(titles.contains("Pages")) << titles.join(", ").toStdString();

  // Gives null when no entry has the title, so callers check before they use it.
  const auto entry = [&](const QString& title) -> QAction* {
    for (QAction* action : menu->actions()) {
      if (action->text() == title) return action;
    }
    return nullptr;
  };
  // This entry is optional because the button may still fit in the bar at the smallest size on
  // some styles or fonts. "Inspector" and "Pages" are required to have moved into the menu.
  if (QAction* next = entry("Next page")) {
    ASSERT_TRUE(next->isEnabled());
    next->trigger();
    QTRY_COMPARE(window->document()->currentPageIndex(), 1);
  }
  QAction* inspector = entry("Inspector");
  ASSERT_NE(inspector, nullptr);
  // The entry carries the control's state as well as its action: ticked while the inspector shows,
  // so triggering it hides the inspector.
  EXPECT_TRUE(inspector->isChecked());
  inspector->trigger();
  EXPECT_FALSE(window->showInspector());
}

// Checks the button's place in the bar, then hides the thumbnails with a click and brings them
// back with F9.
TEST(FirstSteps, TheThumbnailsButtonLeadsTheControlBarWithNoToolbarRow) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  apptest::activate(window);
  EXPECT_TRUE(window->findChildren<QToolBar*>().isEmpty());
  QToolButton* button = window->controlBar()->thumbnailsButton();
  // The button and the window share one action, so a change made by key also shows on the button.
  EXPECT_EQ(button->defaultAction(), window->thumbnailsToggle());
  EXPECT_TRUE(button->isVisible());
  EXPECT_LT(button->x(), window->controlBar()->toolPicker()->x());
  // The tooltip names what the next click will do and so changes with the state, while the text
  // stays "Thumbnails".
  EXPECT_EQ(button->toolTip(), "Hide thumbnails");
  EXPECT_EQ(button->text(), "Thumbnails");
  button->click();
  EXPECT_FALSE(window->showThumbnails());
  EXPECT_EQ(button->toolTip(), "Show thumbnails");
  QTest::keyClick(window, Qt::Key_F9);
  EXPECT_TRUE(window->showThumbnails());
  EXPECT_TRUE(button->isChecked());
}

TEST(FirstSteps, TheImageDialogOffersEveryImageTypeFirstAndChosen) {
  const QStringList types = {"image/png", "image/jpeg", "image/bmp", "image/gif"};
  const QStringList filters = ui::FilePicker::nameFilters(types, "Images");
  // Four types give five filters: one for all images together, then one for each type.
  ASSERT_EQ(filters.size(), 5) << filters.join(" | ").toStdString();
  EXPECT_TRUE(filters[0].startsWith("Images (")) << filters[0].toStdString();
  for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif"}) EXPECT_TRUE(filters[0].contains(pattern)) << pattern;
  // A single type needs no combined filter, so just one comes back.
  EXPECT_EQ(ui::FilePicker::nameFilters({"application/pdf"}, {}).size(), 1);

  QWidget window;
  ui::FilePicker picker;
  // Optional, to tell a callback that never ran from one that ran with an empty list, which is the
  // answer expected on cancelling.
  std::optional<QStringList> answer;
  picker.pickFilesToOpen(&window, types, [&](const QStringList& paths) { answer = paths; }, "Images");
  QFileDialog* dialog = nullptr;
  // `pickFilesToOpen` returns while its dialog is still open and gives no handle to it, so the
  // visible file dialog is looked up among the top-level widgets.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
  }
  ASSERT_NE(dialog, nullptr);
  QTest::qWait(200);
  apptest::saveScreenshot(dialog->grab().toImage(), "first-steps-image-dialog");
  EXPECT_EQ(dialog->nameFilters(), filters);
  EXPECT_EQ(dialog->selectedNameFilter(), filters[0]);
  dialog->reject();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->isEmpty());
}

TEST(FirstSteps, InsertImagePageAsksForImagesUnderOneFilter) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  for (QAction* action : window->controlBar()->pagesButton()->menu()->actions()) {
    if (action->text() == "Insert Image Page…") action->trigger();
  }
  // A count of one also guards the loop above: if no menu entry had that title, nothing would be
  // triggered and the count would stay at zero.
  EXPECT_EQ(application.files.asked, 1);
  EXPECT_EQ(application.files.lastTypesTitle, "Images");
}

// A text box made with the Text tool and left: selected, not edited.
std::shared_ptr<pdf::Annotation> selectedTextBox(app::DocumentWindow& window) {
  window.setTool(editor::EditorTool::text);
  QCoreApplication::processEvents();
  editortest::Mouse mouse(*window.canvas());
  pdf::Page& page = *window.document()->pdf()->page(0);
  mouse.wait(1000);
  mouse.click(mouse.at(page, {100, 350}));
  std::shared_ptr<pdf::Annotation> box;
  // The last FreeText annotation on the page is taken as the new box, so this suits pages that had
  // none before. Null is returned when the click made no box.
  for (const auto& annotation : page.annotations().all()) {
    if (annotation->type() == "FreeText") box = annotation;
  }
  if (!box) return nullptr;
  // A new box may be left open for typing. Escape closes its editor, as the caller needs a box
  // that is selected but not being edited.
  if (QWidget* editor = window.canvas()->inlineEditor()) QTest::keyClick(editor, Qt::Key_Escape);
  // Set after the editor is closed, so the selection holds whatever closing did to it.
  window.canvas()->selectedFreeText = box;
  return box;
}

// Goes through the panel with nothing selected, then with a selected box, then back to the window.
// The panel is one shared object, so it is hidden between the steps and at the end, or its state
// would carry over.
TEST(FirstSteps, TheFontPanelOpenedOnASelectedBoxEditsItAndChangesItAtOnce) {
  testsupport::TempDir dir;
  Application application;
  app::DocumentWindow* window = apptest::openWindow(application, apptest::writeFile(dir, "Pudełko.pdf", apptest::pagesPdf(1)));
  ASSERT_NE(window, nullptr);
  apptest::activate(window);
  ui::FontPanel& panel = ui::FontPanel::shared();

  // Nothing to apply to: the panel says how to get a box's font.
  window->postCommand(app::command::showFonts);
  ASSERT_TRUE(panel.isVisible());
  EXPECT_TRUE(panel.hint()->isVisibleTo(panel.dialog()));
  EXPECT_TRUE(panel.hint()->text().contains("Return"));
  panel.dialog()->hide();

  const std::shared_ptr<pdf::Annotation> box = selectedTextBox(*window);
  ASSERT_NE(box, nullptr);
  // No editor may be open yet; otherwise the check after the click could not show that the fonts
  // button opened it.
  ASSERT_EQ(window->canvas()->inlineEditor(), nullptr);
  window->controlBar()->fontsButton()->click();
  ASSERT_NE(window->canvas()->inlineEditor(), nullptr) << "the selected box opens for editing";
  EXPECT_EQ(panel.target(), window->canvas());
  EXPECT_FALSE(panel.hint()->isVisibleTo(panel.dialog()));

  QFont chosen(QStringLiteral("DejaVu Sans Mono"));
  chosen.setStyleName(QStringLiteral("Book"));
  chosen.setPointSizeF(20);
  // Without this font on the machine there is no choice to compare with, so the rest is skipped
  // and not failed.
  const auto choice = ui::FontPanel::choiceFor(chosen);
  if (!choice) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
  // Picks the font in the dialog as a user would, with no confirming step. The box has to change
  // at once while its editor stays open.
  panel.dialog()->setCurrentFont(chosen);
  ASSERT_NE(window->canvas()->inlineEditor(), nullptr) << "the choice leaves the edit open";
  // "DA" is the annotation's default appearance string, where the Tf operator takes a font name
  // and a size. A font whose PostScript name is P, set at 20 points, must appear as "/P 20 Tf".
  const std::optional<pdf::ObjectValue> value = box->value("DA");
  ASSERT_TRUE(value.has_value());
  // A value of another type becomes an empty string, so the test fails with a readable message and
  // not on a null pointer.
  const auto* text = std::get_if<std::string>(&value->value);
  const std::string appearance = text ? *text : std::string();
  EXPECT_NE(appearance.find("/" + choice->postScriptName + " 20 Tf"), std::string::npos) << appearance;
  // Return in the panel goes back to typing in the box.
  apptest::activate(panel.dialog());
  QTest::keyClick(panel.dialog(), Qt::Key_Return);
  // Focus moves between windows some time after the key, so the active window is polled. The
  // editor must have survived the trip, or there would be nothing to go back to typing in.
  QTRY_COMPARE(QApplication::activeWindow(), window);
  ASSERT_NE(window->canvas()->inlineEditor(), nullptr);
  QTest::keyClick(window->canvas()->inlineEditor(), Qt::Key_Escape);
  panel.dialog()->hide();
}

// The list is built with no document or window, which is enough to check looks. The colour is
// compared with the palette's own link colour, so the test holds under any theme.
TEST(FirstSteps, GoToFirstNamePageLooksLikeALink) {
  app::InspectorFieldList list(nullptr, nullptr);
  QPushButton* link = nullptr;
  for (QPushButton* button : list.findChildren<QPushButton*>()) {
    if (button->text() == "Go to first name page") link = button;
  }
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->isFlat());
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->palette().color(QPalette::ButtonText), link->palette().color(QPalette::Link));
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  // With no focus policy at all, the link could not be reached by keyboard.
  EXPECT_NE(link->focusPolicy(), Qt::NoFocus);
}

// Debug and info messages must go quiet in all three categories, while warnings and critical
// errors still come through.
TEST(FirstSteps, DiagnosticFiguresAreQuietWarningsAreNot) {
  app::quietDiagnosticLogging();
  for (const QLoggingCategory* category : {&lcRasterMemory(), &lcDocument(), &lcSave()}) {
    SCOPED_TRACE(category->categoryName());
    EXPECT_FALSE(category->isDebugEnabled());
    EXPECT_FALSE(category->isInfoEnabled());
    EXPECT_TRUE(category->isWarningEnabled());
    EXPECT_TRUE(category->isCriticalEnabled());
  }
  // Filter rules belong to the whole process, so they are cleared for the tests that follow. Info
  // coming back also shows that the silence came from the rules and not from how the category is
  // defined.
  QLoggingCategory::setFilterRules(QString());
  EXPECT_TRUE(lcRasterMemory().isInfoEnabled());
}

TEST(FirstSteps, ADisplayIsNeededExceptByPlatformsThatDrawNowhere) {
  struct Case {
    const char* platform;
    const char* display;
    const char* wayland;
    bool named;
  };
  // With no platform named, either display is enough. A named platform needs its own: "xcb" fails
  // with only a Wayland display, and "wayland" with only ":0". In a list one match will do, so
  // "wayland;xcb" passes with ":0". "offscreen" and "minimal" need none, and options after a colon
  // do not change that.
  const Case cases[] = {
      {"", "", "", false},          {"", ":0", "", true},
      {"", "", "wayland-0", true},  {"xcb", "", "", false},
      {"xcb", "", "wayland-0", false}, {"xcb", ":1", "", true},
      {"wayland", ":0", "", false}, {"wayland;xcb", ":0", "", true},
      {"offscreen", "", "", true},  {"minimal", "", "", true},
      {"offscreen:fontengine=freetype", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " DISPLAY=" + c.display + " WAYLAND_DISPLAY=" + c.wayland);
    EXPECT_EQ(app::displayNamed(c.platform, c.display, c.wayland), c.named);
  }
  EXPECT_TRUE(app::noDisplayMessage().contains("graphical display"));
}

}  // namespace
