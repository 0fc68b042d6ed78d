/*
 * Builds a window's menu bar and wires each item to what it drives. Commands and tools go out
 * through the window when triggered, while the setting toggles write to the shared settings. Undo,
 * Redo, Thumbnails and the toggles also listen for changes made elsewhere, so their titles and
 * check marks follow the real state. populate() adds the menus in the order they appear and is
 * meant to run once per window, as each call appends to the bar.
 */
#include "app/MenuBuilder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/AppSettings.h"
#include "app/CommandNames.h"
#include "app/DocumentWindow.h"
#include "editor/EditorTool.h"
#include "platform/core/Settings.h"
#include "platform/ui/CommandBus.h"
#include "platform/ui/UndoManager.h"

namespace app::MenuBuilder {

namespace {

// Each Tools item's key, pressed with Ctrl+Shift. The Eraser has none: Export… has Ctrl+Shift+E.
QKeySequence toolShortcut(editor::EditorTool tool) {
  using editor::EditorTool;
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when a tool is added. The return after the switch covers values outside the enumeration.
  switch (tool) {
    case EditorTool::select: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
    case EditorTool::highlight: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H);
    case EditorTool::underline: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U);
    case EditorTool::strike: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K);
    case EditorTool::draw: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    case EditorTool::text: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
    case EditorTool::note: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    case EditorTool::signature: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G);
    case EditorTool::eraser: return {};
  }
  return {};
}

// An item that posts `name` with the window's document.
QAction* addCommand(QMenu* menu, DocumentWindow& window, const QString& title, const QString& name,
                    const QKeySequence& key = {}) {
  QAction* action = menu->addAction(title);
  action->setShortcut(key);
  // The window is the connection's context, so the captured reference is not used after the window
  // is gone. The name is copied, because the caller's string may not last until the click.
  QObject::connect(action, &QAction::triggered, &window, [&window, name] { window.postCommand(name); });
  return action;
}

// Ties a check mark to a setting in both directions, so toggling it in one window updates the same
// item in the others.
void addSettingToggle(QMenu* menu, const QString& title, const QString& key) {
  QAction* action = menu->addAction(title);
  action->setCheckable(true);
  // Set before toggled is connected, so that showing the stored value does not write it back.
  action->setChecked(settings::value(key));
  QObject::connect(action, &QAction::toggled, action, [key](bool on) { settings::setValue(key, on); });
  QObject::connect(&core::Settings::shared(), &core::Settings::changed, action, [action, key](const QString& changed) {
    // The signal carries the key that changed, and other keys are ignored. setChecked() emits
    // toggled only when the state really changes, so an item that already shows the value ends the
    // round trip here.
    if (changed == key) action->setChecked(settings::value(key));
  });
}

}  // namespace

void populate(DocumentWindow& window) {
  QMenuBar* bar = window.menuBar();

  QMenu* file = bar->addMenu(QObject::tr("&File"));
  addCommand(file, window, QObject::tr("New"), command::newDocument, QKeySequence(Qt::CTRL | Qt::Key_N));
  addCommand(file, window, QObject::tr("Open…"), command::open, QKeySequence(Qt::CTRL | Qt::Key_O));
  file->addSeparator();
  addCommand(file, window, QObject::tr("Save"), command::save, QKeySequence(Qt::CTRL | Qt::Key_S));
  addCommand(file, window, QObject::tr("Save As…"), command::saveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  addCommand(file, window, QObject::tr("Revert"), command::revert);
  addCommand(file, window, QStringLiteral("Export…"), command::exportDocument,
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  file->addSeparator();
  addCommand(file, window, QStringLiteral("Print…"), command::print, QKeySequence(Qt::CTRL | Qt::Key_P));
  file->addSeparator();
  addCommand(file, window, QObject::tr("Close"), command::close, QKeySequence(Qt::CTRL | Qt::Key_W));
  addCommand(file, window, QObject::tr("Quit"), command::quit, QKeySequence(Qt::CTRL | Qt::Key_Q))
      ->setMenuRole(QAction::QuitRole);

  QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
  QAction* undo = addCommand(edit, window, QObject::tr("Undo"), command::undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
  QAction* redo =
      addCommand(edit, window, QObject::tr("Redo"), command::redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  // Titled after the step they would run ("Undo Highlight"); the manager lives as long as the window.
  const auto followHistory = [undo, redo, &window] {
    const ui::UndoManager& history = window.undoManager();
    undo->setText(history.undoMenuItemTitle());
    undo->setEnabled(history.canUndo());
    redo->setText(history.redoMenuItemTitle());
    redo->setEnabled(history.canRedo());
  };
  QObject::connect(&window.undoManager(), &ui::UndoManager::changed, undo, followHistory);
  // Gives the right titles and enabled states before the first change; without it both items would
  // stay enabled on an empty history.
  followHistory();
  edit->addSeparator();
  addCommand(edit, window, QObject::tr("Cut"), command::cut, QKeySequence(Qt::CTRL | Qt::Key_X));
  addCommand(edit, window, QObject::tr("Copy"), command::copy, QKeySequence(Qt::CTRL | Qt::Key_C));
  addCommand(edit, window, QObject::tr("Paste"), command::paste, QKeySequence(Qt::CTRL | Qt::Key_V));
  addCommand(edit, window, QObject::tr("Select All"), command::selectAll, QKeySequence(Qt::CTRL | Qt::Key_A));
  edit->addSeparator();
  addCommand(edit, window, QStringLiteral("Find…"), command::find, QKeySequence(Qt::CTRL | Qt::Key_F));
  addCommand(edit, window, QObject::tr("Show Fonts"), command::showFonts, QKeySequence(Qt::CTRL | Qt::Key_T));

  QMenu* view = bar->addMenu(QObject::tr("&View"));
  QAction* thumbnails = view->addAction(QObject::tr("Thumbnails"));
  thumbnails->setCheckable(true);
  thumbnails->setChecked(window.showThumbnails());
  thumbnails->setShortcut(QKeySequence(Qt::Key_F9));
  // Uses triggered, not toggled: triggered comes from the user, while the setChecked() call below
  // emits only toggled. Connected to toggled, a change made elsewhere would flip the column
  // straight back.
  QObject::connect(thumbnails, &QAction::triggered, &window,
                   [&window] { window.setShowThumbnails(!window.showThumbnails()); });
  QObject::connect(&window, &DocumentWindow::viewStateChanged, thumbnails,
                   [thumbnails, &window] { thumbnails->setChecked(window.showThumbnails()); });
  view->addSeparator();
  addSettingToggle(view, QObject::tr("Markup Colors and Pen Width"), settings::showMarkupControls);
  addSettingToggle(view, QObject::tr("Recognize Text in Scanned Pages"), settings::enableLiveText);
  addSettingToggle(view, QObject::tr("Match Acrobat on Screen"), settings::acrobatMatchedRendering);

  QMenu* go = bar->addMenu(QObject::tr("&Go"));
  addCommand(go, window, QStringLiteral("Go to Page…"), command::goToPage, QKeySequence(Qt::CTRL | Qt::Key_G));

  QMenu* tools = bar->addMenu(QObject::tr("&Tools"));
  // The menu follows the order of allEditorTools, so a tool added there appears here without
  // further work, with no key unless toolShortcut() gives it one.
  for (const editor::EditorTool tool : editor::allEditorTools) {
    QAction* action = tools->addAction(editor::title(tool));
    action->setShortcut(toolShortcut(tool));
    QObject::connect(action, &QAction::triggered, &window,
                     [&window, raw = editor::rawValue(tool)] { window.bus().post(command::selectTool, raw); });
  }

  QMenu* help = bar->addMenu(QObject::tr("&Help"));
  addCommand(help, window, QObject::tr("About RAV Avidir"), command::about)->setMenuRole(QAction::AboutRole);
}

}  // namespace app::MenuBuilder
