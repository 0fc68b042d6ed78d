// The menus of a document window: every item and key posts its command with the window's document, the tools
// post their raw values, no key belongs to two items, and the application's own commands (new, close, quit,
// save as, revert, open) do what the user asked.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QMenuBar>
#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>

#include <functional>
#include <map>

#include "AppFixtures.h"
#include "app/CommandNames.h"
#include "app/ControlBar.h"
#include "app/DocumentWindow.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/PageView.h"
#include "platform/ui/UndoManager.h"
#include "support/QtTestChecks.h"

namespace {

using apptest::Application;
using apptest::menuAction;


struct Posted {
  QString name;
  QVariant object;
};

// Records what the bus carries.
class BusSpy {
 public:
  explicit BusSpy(ui::CommandBus& bus) {
    // The receiver is the connection's context object, so the connection ends with the spy. A spy
    // made inside a loop therefore counts the posts of its own turn and no others, and the bus is
    // not left calling into a destroyed one.
    QObject::connect(&bus, &ui::CommandBus::posted, &receiver_,
                     [this](const QString& name, const QVariant& object) { posted.push_back({name, object}); });
  }
  std::vector<Posted> posted;

 private:
  QObject receiver_;
};

// Message boxes and sheets (Go to Page) an item opened.
void closeDialogs() {
  // Rejecting stands for the user's Cancel, so the opened item has no further effect. Hidden
  // dialogs are left alone.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QDialog*>(widget); box && box->isVisible()) box->reject();
  }
  // Deferred deletions are otherwise carried out by a running event loop, which the test has none
  // of here. Without this, closed dialogs could linger into the next item.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One menu item with what it should do: an empty key means that it has no shortcut, and the name
// is the command expected on the bus.
struct Item {
  const char* title;
  QKeySequence key;
  QString name;
};

// Items whose command leaves the window and its document in place (New, Close and Quit have their own tests).
const Item kDocumentItems[] = {
    {"Open…", QKeySequence("Ctrl+O"), app::command::open},
    {"Save", QKeySequence("Ctrl+S"), app::command::save},
    {"Save As…", QKeySequence("Ctrl+Shift+S"), app::command::saveAs},
    {"Revert", QKeySequence(), app::command::revert},
    {"Export…", QKeySequence("Ctrl+Shift+E"), app::command::exportDocument},
    {"Print…", QKeySequence("Ctrl+P"), app::command::print},
    {"Cut", QKeySequence("Ctrl+X"), app::command::cut},
    {"Copy", QKeySequence("Ctrl+C"), app::command::copy},
    {"Paste", QKeySequence("Ctrl+V"), app::command::paste},
    {"Select All", QKeySequence("Ctrl+A"), app::command::selectAll},
    {"Find…", QKeySequence("Ctrl+F"), app::command::find},
    {"Show Fonts", QKeySequence("Ctrl+T"), app::command::showFonts},
    {"Go to Page…", QKeySequence("Ctrl+G"), app::command::goToPage},
    {"About RAV Avidir", QKeySequence(), app::command::about},
};

TEST(MenuCommands, EachItemAndItsKeyPostTheWindowsDocument) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  // A second window makes the check on the posted document mean something, since with a single one
  // there would be no wrong document to post.
  application.context.controller().newDocument();
  app::DocumentWindow* window = application.context.windows()[1];
  apptest::activate(window);
  const QVariant document = QVariant::fromValue<QObject*>(window->document());
  for (const Item& item : kDocumentItems) {
    SCOPED_TRACE(item.title);
    QAction* action = menuAction(window, item.title);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), item.key);
    EXPECT_TRUE(action->isEnabled());
    BusSpy spy(application.context.bus());
    action->trigger();
    // An open dialog would receive the key sequence in place of the window, and the second post
    // would be missing.
    closeDialogs();  // a sheet of the item would take the key
    if (!item.key.isEmpty()) QTest::keySequence(window, item.key);
    closeDialogs();
    // One post comes from the item and one from its key, so an item without a key posts once. More
    // would mean that something handles the key twice.
    ASSERT_EQ(spy.posted.size(), item.key.isEmpty() ? 1u : 2u);
    for (const Posted& posted : spy.posted) {
      EXPECT_EQ(posted.name, item.name);
      EXPECT_EQ(posted.object.value<QObject*>(), window->document());
    }
  }
  // None of the items opened or closed a window, although each ran up to twice.
  EXPECT_EQ(application.context.windows().size(), 2u);
  EXPECT_EQ(application.files.asked, 2);  // Open… asked for files, with the item and with its key
}

TEST(MenuCommands, ToolsPostTheirRawValueAndOnlyTheWindowInFrontTakesIt) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  application.context.controller().newDocument();
  app::DocumentWindow* back = application.context.windows()[0];
  app::DocumentWindow* front = application.context.windows()[1];
  apptest::activate(front);
  const std::pair<const char*, QKeySequence> tools[] = {
      {"Highlight", QKeySequence("Ctrl+Shift+H")}, {"Underline", QKeySequence("Ctrl+Shift+U")},
      {"Strike", QKeySequence("Ctrl+Shift+K")},    {"Draw", QKeySequence("Ctrl+Shift+D")},
      {"Text", QKeySequence("Ctrl+Shift+T")},      {"Note", QKeySequence("Ctrl+Shift+N")},
      {"Signature", QKeySequence("Ctrl+Shift+G")}, {"Eraser", QKeySequence()},
      {"Select", QKeySequence("Ctrl+Shift+V")},
  };
  for (const auto& [title, key] : tools) {
    SCOPED_TRACE(title);
    // Finds the tool through its title, which ties the menu text to the tool's own. The iterator
    // is dereferenced directly, so a title in the table above has to belong to a tool.
    const auto tool = *std::find_if(editor::allEditorTools.begin(), editor::allEditorTools.end(),
                                    [&](editor::EditorTool t) { return editor::title(t) == title; });
    QAction* action = menuAction(front, title);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), key);
    BusSpy spy(application.context.bus());
    // The Eraser has no shortcut and can only be reached through its item; the others go by key,
    // which covers the menu's shortcut as well.
    if (key.isEmpty()) {
      action->trigger();
    } else {
      QTest::keySequence(front, key);
    }
    ASSERT_EQ(spy.posted.size(), 1u);
    EXPECT_EQ(spy.posted[0].name, app::command::selectTool);
    EXPECT_EQ(spy.posted[0].object.toString(), editor::rawValue(tool));
    // The post has to arrive in three places: the window's tool, the picker in its control bar
    // and, by staying away, the window behind, which keeps Select throughout.
    EXPECT_EQ(front->tool(), tool);
    EXPECT_EQ(front->controlBar()->toolPicker()->currentText(), title);
    EXPECT_EQ(back->tool(), editor::EditorTool::select);
  }
  // Ctrl+Shift+E is Export's, never the Eraser's.
  BusSpy spy(application.context.bus());
  QTest::keySequence(front, QKeySequence("Ctrl+Shift+E"));
  ASSERT_EQ(spy.posted.size(), 1u);
  EXPECT_EQ(spy.posted[0].name, app::command::exportDocument);
}

TEST(MenuCommands, UndoAndRedoFollowTheWindowsOwnHistory) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  application.context.controller().newDocument();
  app::DocumentWindow* other = application.context.windows()[0];
  app::DocumentWindow* window = application.context.windows()[1];
  apptest::activate(window);
  EXPECT_EQ(application.context.focusTracker().activeDocument(), window->document());
  EXPECT_EQ(application.context.focusTracker().activeUndoManager(), &window->undoManager());
  QAction* undo = menuAction(window, "Undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));

  // An edit that can be undone, and whose undo can be redone.
  int highlights = 0;
  // Declared before either is filled, because the two functions refer to each other. Each one
  // registers its opposite, so undoing leaves something to redo: add makes 1, Ctrl+Z runs remove
  // and makes 0, Ctrl+Shift+Z runs add and makes 1 again.
  std::function<void()> add;
  std::function<void()> remove = [&] {
    --highlights;
    window->undoManager().registerUndo(add);
    window->undoManager().setActionName("Highlight");
  };
  add = [&] {
    ++highlights;
    window->undoManager().registerUndo(remove);
    window->undoManager().setActionName("Highlight");
  };
  // The first call is the edit itself, made outside undo and redo, and it fills the history the
  // keys then work on.
  add();
  window->document()->markEdited();
  // Waits, since the menu may learn of the new history only once events have run.
  QTRY_VERIFY(undo->isEnabled());
  EXPECT_EQ(undo->text(), "Undo Highlight");
  // The other window's item stays disabled, so the registration did not reach a shared history.
  EXPECT_FALSE(menuAction(other, "Undo")->isEnabled());

  BusSpy spy(application.context.bus());
  QTest::keySequence(window, QKeySequence("Ctrl+Z"));
  EXPECT_EQ(highlights, 0);
  ASSERT_EQ(spy.posted.size(), 1u);
  EXPECT_EQ(spy.posted[0].name, app::command::undo);
  EXPECT_EQ(spy.posted[0].object.value<QObject*>(), window->document());
  // Found by its full text, so a non-null action already proves that the action name moved over
  // from Undo to Redo.
  QAction* redo = menuAction(window, "Redo Highlight");
  ASSERT_NE(redo, nullptr);
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_EQ(undo->text(), "Undo");
  // The title keeps the document's edited mark: undoing is not saving.
  EXPECT_TRUE(window->isWindowModified());
  QTest::keySequence(window, QKeySequence("Ctrl+Shift+Z"));
  EXPECT_EQ(highlights, 1);
  // The other window's history is its own.
  apptest::activate(other);
  EXPECT_EQ(application.context.focusTracker().activeUndoManager(), &other->undoManager());
  // The edit in the first window could still be undone at this point. The count staying at 1 shows
  // that the key went to this window's empty history.
  QTest::keySequence(other, QKeySequence("Ctrl+Z"));
  EXPECT_EQ(highlights, 1);
}

// A command with no document (as one would come with no window in front) is acted on by no window.
TEST(MenuCommands, ACommandWithoutADocumentChangesNothing) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  // Edited on purpose: a close would then ask its question, a revert would clear the mark and a
  // save would ask for a path, each of which is checked below.
  window->document()->markEdited();
  for (const QString& name : {app::command::save, app::command::saveAs, app::command::revert, app::command::close,
                              app::command::exportDocument, app::command::print, app::command::find,
                              app::command::goToPage, app::command::undo, app::command::copy,
                              app::command::selectAll, app::command::selectTool}) {
    SCOPED_TRACE(name.toStdString());
    // Two different cases for a receiver: first no object at all, then an object that is present
    // but holds a null pointer. Neither may be matched to a window.
    application.context.bus().post(name);
    application.context.bus().post(name, QVariant::fromValue<QObject*>(nullptr));
  }
  EXPECT_EQ(application.context.windows().size(), 1u);
  EXPECT_TRUE(application.prompts.closeQuestions.isEmpty());
  EXPECT_TRUE(application.prompts.proposedPaths.isEmpty());
  EXPECT_EQ(window->tool(), editor::EditorTool::select);
  EXPECT_TRUE(window->isWindowModified());
  EXPECT_EQ(application.finished, 0);
}

// The font panel is the process's: its key and a post that names no document show it.
TEST(MenuCommands, ShowFontsShowsTheFontPanel) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  apptest::activate(window);
  ui::FontPanel& panel = ui::FontPanel::shared();
  // The panel is shared by the whole process and may be left visible by something that ran before.
  // It may also have no dialog yet, hence the check.
  if (panel.dialog()) panel.dialog()->hide();
  QTest::keySequence(window, QKeySequence("Ctrl+T"));
  EXPECT_TRUE(panel.isVisible());
  // Hidden again, so that the post without a document has to show it by itself.
  panel.dialog()->hide();
  application.context.bus().post(app::command::showFonts);
  EXPECT_TRUE(panel.isVisible());
  panel.dialog()->hide();
}

TEST(MenuCommands, NoTwoItemsShareAKey) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  std::map<QString, QString> owner;
  // Searches all actions below the window, not just the menu bar's, so a shortcut on another
  // widget's action would also be caught.
  for (QAction* action : window->findChildren<QAction*>()) {
    for (const QKeySequence& key : action->shortcuts()) {
      // emplace leaves an existing entry alone and returns it, so on a clash the message names
      // both the first owner and the newcomer. Actions without shortcuts add nothing.
      const auto [it, fresh] = owner.emplace(key.toString(), action->text());
      EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << it->second.toStdString() << " and "
                         << action->text().toStdString();
    }
  }
  // Indexing a missing key creates an empty text, so a lost shortcut shows up as a plain mismatch.
  // These four also prove that the loop above found shortcuts to compare.
  EXPECT_EQ(owner["F9"], "Thumbnails");
  EXPECT_EQ(owner["Ctrl+Shift+E"], "Export…");
  EXPECT_EQ(owner["Ctrl+T"], "Show Fonts");
  EXPECT_EQ(owner["Ctrl+Shift+T"], "Text");
}

TEST(MenuCommands, NewOpensALetterPageIn1200By800) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  apptest::activate(window);
  QTest::keySequence(window, QKeySequence("Ctrl+N"));
  ASSERT_EQ(application.context.windows().size(), 2u);
  app::DocumentWindow* added = application.context.windows()[1];
  // This size is the window's; the page's own is read from the canvas below.
  EXPECT_EQ(added->size(), QSize(1200, 800));
  EXPECT_TRUE(added->isVisible());
  ASSERT_EQ(added->document()->pdf()->pageCount(), 1);
  const gfx::Rect box = added->canvas()->pageBounds(*added->canvas()->page(0));
  // Letter paper in points: 8.5 inches times 72 is 612, and 11 inches times 72 is 792.
  EXPECT_EQ(box.width, 612);
  EXPECT_EQ(box.height, 792);
}

TEST(MenuCommands, CloseAsksAboutAnEditedDocumentAndTheLastWindowEndsTheProgram) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  apptest::activate(window);
  window->document()->markEdited();
  QTest::keySequence(window, QKeySequence("Ctrl+W"));  // unscripted: Cancel
  EXPECT_EQ(application.prompts.closeQuestions, QStringList({"Untitled PDF"}));
  ASSERT_EQ(application.context.windows().size(), 1u);
  EXPECT_EQ(application.finished, 0);
  // The window's own close button asks the same question.
  application.prompts.closeAnswers = {document::DocumentPrompts::CloseAnswer::dontSave};
  // Becomes null when the window is destroyed, which lets the test ask about it later without
  // touching freed memory.
  QPointer<app::DocumentWindow> closing = window;
  window->close();
  EXPECT_EQ(application.prompts.closeQuestions.size(), 2);
  // The window leaves the context's list at once, while the object itself is deleted later. The
  // program's end follows from the empty list and is signalled once.
  EXPECT_TRUE(application.context.windows().empty());
  EXPECT_EQ(application.finished, 1);
  // Carries out the pending deletion; until then the pointer could still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
}

TEST(MenuCommands, QuitAsksAboutEachEditedDocument) {
  Application application;
  ASSERT_TRUE(application.context.start({}));
  application.context.controller().newDocument();
  application.context.controller().newDocument();
  // The first and third documents are edited and the second, whose window is in front, is not. A
  // quit that asked about the front window or about all of them would give other questions.
  for (int i : {0, 2}) application.context.windows()[i]->document()->markEdited();
  app::DocumentWindow* window = application.context.windows()[1];
  apptest::activate(window);
  using Answer = document::DocumentPrompts::CloseAnswer;
  // The first answer lets the quit go on to the next edited document, and the second stops it
  // there.
  application.prompts.closeAnswers = {Answer::dontSave, Answer::cancel};
  QTest::keySequence(window, QKeySequence("Ctrl+Q"));
  EXPECT_EQ(application.prompts.closeQuestions, QStringList({"Untitled PDF", "Untitled PDF 3"}));
  EXPECT_EQ(application.finished, 0);  // cancelled
  application.prompts.closeQuestions.clear();
  // Both documents are asked about again: "don't save" given during the cancelled quit neither
  // closed the first one nor cleared its edited mark.
  application.prompts.closeAnswers = {Answer::dontSave, Answer::dontSave};
  QTest::keySequence(window, QKeySequence("Ctrl+Q"));
  EXPECT_EQ(application.prompts.closeQuestions.size(), 2);
  EXPECT_EQ(application.finished, 1);
}

TEST(MenuCommands, SaveAsOfANewDocumentWritesOneLetterPage) {
  Application application;
  testsupport::TempDir dir;
  ASSERT_TRUE(application.context.start({}));
  app::DocumentWindow* window = application.context.windows().front();
  const QString path = QString::fromStdString(dir.file("Żółta łódź.pdf"));
  // Answers the question for a path, so the save runs without a real file dialog. The letters
  // outside ASCII have to survive into the title and the file name.
  application.prompts.savePaths = {path};
  menuAction(window, "Save As…")->trigger();
  // "[*]" is Qt's placeholder for the modified mark and stays in the text that windowTitle()
  // returns, whether or not the mark is shown.
  QTRY_COMPARE(window->windowTitle(), QString("Żółta łódź.pdf[*]"));
  // Other programs read the file next, so the save has to be over and not merely reflected in the
  // title.
  QTRY_VERIFY(!application.context.controller().isSaving(window->document()));
  EXPECT_TRUE(application.prompts.errors.isEmpty()) << application.prompts.errors.join('\n').toStdString();
  if (testsupport::haveTool("qpdf")) {
    EXPECT_EQ(testsupport::run({"qpdf", "--check", path.toStdString()}).exitCode, 0);
  }
  if (testsupport::haveTool("pdfinfo")) {
    const std::string info = testsupport::run({"pdfinfo", path.toStdString()}).out;
    // The line break is part of the match, so a count such as 10 could not pass for 1. The spaces
    // are pdfinfo's column padding.
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos) << info;
  }
}

TEST(MenuCommands, RevertKeepsTheWindowAndItsZoom) {
  Application application;
  testsupport::TempDir dir;
  const QString path = apptest::writeFile(dir, "Umowa.pdf", apptest::pagesPdf(3));
  ASSERT_TRUE(application.context.start({path}));
  app::DocumentWindow* window = application.context.windows().front();
  document::PDFFileDocument* before = window->document();
  // One step in takes the zoom to 1.25, a value unlike the initial one, so that a reset by the
  // revert could be noticed.
  window->controlBar()->zoomInButton()->click();
  window->document()->requestGoToPage(2);
  // The request reaches the canvas through events. Index 2 is the third and last page of this
  // file.
  QTRY_COMPARE(window->canvas()->currentPageIndex(), 2);
  window->document()->markEdited();
  EXPECT_TRUE(window->isWindowModified());
  menuAction(window, "Revert")->trigger();
  // The old pointer is compared and not followed, since the revert may have destroyed that
  // document.
  QTRY_VERIFY(window->document() != before);
  ASSERT_EQ(application.context.windows().size(), 1u);
  EXPECT_EQ(application.context.windows().front(), window);
  EXPECT_EQ(window->zoom(), app::PageZoom::custom(1.25));
  // The window's zoom setting and the canvas's real scale are checked separately: a canvas given a
  // new document could fall back to its own scale while the setting still says 1.25.
  EXPECT_DOUBLE_EQ(window->canvas()->scaleFactor(), 1.25);
  EXPECT_EQ(window->canvas()->document(), window->document()->pdf());
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_EQ(window->windowTitle(), "Umowa.pdf[*]");
  // The window follows the new document from now on.
  window->document()->markEdited();
  // Shows that the window listens to the new document: a connection left on the old one would
  // leave the mark off. The Print command below checks the same for what the menu posts.
  EXPECT_TRUE(window->isWindowModified());
  BusSpy spy(application.context.bus());
  menuAction(window, "Print…")->trigger();
  ASSERT_EQ(spy.posted.size(), 1u);
  EXPECT_EQ(spy.posted[0].object.value<QObject*>(), window->document());
}

TEST(MenuCommands, OpenPicksPdfFilesAndRaisesOneOpenAlready) {
  Application application;
  testsupport::TempDir dir;
  const QString first = apptest::writeFile(dir, "Zgłoszenie.pdf", apptest::pagesPdf(1));
  const QString second = apptest::writeFile(dir, "Přihláška.pdf", apptest::pagesPdf(2));
  ASSERT_TRUE(application.context.start({first}));
  app::DocumentWindow* window = application.context.windows().front();
  // One list of paths for each time the files are asked for: first both files, then none, which is
  // what a cancelled dialog gives.
  application.files.answers = {{second, first}, {}};
  menuAction(window, "Open…")->trigger();
  // Two files were picked but one window was added, because the first file was open already. A
  // second window for it would make three.
  ASSERT_EQ(application.context.windows().size(), 2u);
  EXPECT_EQ(application.context.windows()[1]->windowTitle(), "Přihláška.pdf[*]");
  menuAction(window, "Open…")->trigger();  // cancelled
  EXPECT_EQ(application.context.windows().size(), 2u);
}

TEST(MenuCommands, StartingOpensEachFileAndNothingOpenedIsAFailure) {
  testsupport::TempDir dir;
  const QString good = apptest::writeFile(dir, "dobry.pdf", apptest::pagesPdf(1));
  const QString text = apptest::writeFile(dir, "notatki.pdf", "just text\n");
  {
    // The inner blocks give each start its own application, so windows and errors of the first
    // cannot be counted in the second.
    Application application;
    // Neither a file that is no PDF nor a path that does not exist opens, and each adds its own
    // error. The start fails because nothing at all opened.
    EXPECT_FALSE(application.context.start({text, "/nonexistent/folder/file.pdf"}));
    EXPECT_EQ(application.prompts.errors.size(), 2);
  }
  {
    Application application;
    // One file that opens is enough for the start to succeed, even with a bad one before it, and
    // the bad one leaves no empty window behind.
    EXPECT_TRUE(application.context.start({text, good}));
    ASSERT_EQ(application.context.windows().size(), 1u);
    EXPECT_EQ(application.context.windows().front()->windowTitle(), "dobry.pdf[*]");
  }
}

}  // namespace
