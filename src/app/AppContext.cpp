/*
 * Turns signals from the document controller into window changes, and commands from the bus into
 * controller calls. A command such as open or close only asks the controller; the window appears
 * or goes when documentOpened or documentClosed comes back. The window list is the shared state:
 * document lookups, the key window and the decision to end the program all read it, so a window
 * joins it before being shown and leaves it before being closed.
 */
#include "app/AppContext.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "app/CommandNames.h"
#include "app/DocumentWindow.h"
#include "app/PagesMenu.h"
#include "document/MovedFileNotice.h"
#include "document/PDFFileDocument.h"
#include "platform/ui/FilePicker.h"

namespace app {

// The lambda reads the window list, which is constructed after the prompts and the controller, so
// it must not be called until construction is done.
AppContext::AppContext(document::DocumentPrompts& prompts, ui::FilePicker& picker, QObject* parent)
    : QObject(parent), picker_(picker), prompts_(prompts, [this] { return keyWindow(); }), controller_(prompts_) {
  using document::DocumentController;
  connect(&controller_, &DocumentController::documentOpened, this, &AppContext::addWindow);
  connect(&controller_, &DocumentController::activationRequested, this, [this](document::PDFFileDocument* document) {
    if (DocumentWindow* window = windowOf(document)) {
      window->raise();
      window->activateWindow();
    }
  });
  // The window is looked up by the previous document, which it still shows at this point. Tracking
  // is then renewed, because the entry made in addWindow names the document just replaced.
  connect(&controller_, &DocumentController::documentReplaced, this,
          [this](document::PDFFileDocument* previous, document::PDFFileDocument* reverted) {
            if (DocumentWindow* window = windowOf(previous)) {
              window->replaceDocument(reverted);
              focus_.track(window, reverted, &window->undoManager());
            }
          });
  connect(&controller_, &DocumentController::documentClosed, this, &AppContext::removeWindow);
  const auto retitle = [this](document::PDFFileDocument* document) {
    if (DocumentWindow* window = windowOf(document)) window->retitle();
  };
  connect(&controller_, &DocumentController::displayNameChanged, this, retitle);
  connect(&controller_, &DocumentController::fileChanged, this, retitle);
  connect(&controller_, &DocumentController::inaccessibleFileMove, this,
          [this](document::PDFFileDocument* document, const QVariantMap& userInfo) {
            postMovedFileNotice(document, userInfo, false);
          });
  connect(&bus_, &ui::CommandBus::posted, this,
          [this](const QString& name, const QVariant& object) { commandPosted(name, object); });
}

AppContext::~AppContext() {
  // The list is emptied before the first delete, so a signal raised while windows are destroyed
  // finds no window in it, and removeWindow returns without emitting finished. The controller and
  // bus the windows refer to are members and still exist here.
  for (DocumentWindow* window : std::exchange(windows_, {})) delete window;
}

bool AppContext::start(const QStringList& paths) {
  if (paths.isEmpty()) {
    controller_.newDocument();
  } else {
    for (const QString& path : paths) {
      // The document system would only find it unreadable.
      if (!QFileInfo::exists(path)) {
        prompts_.showError(QFileInfo(path).fileName(), tr("This file does not exist."));
        continue;
      }
      // A path that fails doesn't stop the loop: with one missing and one good path, the first
      // gives an alert and the second still opens.
      controller_.openFile(path);
    }
  }
  // The list grows only through addWindow, so this counts windows whose documentOpened has arrived
  // by now.
  return !windows_.empty();
}

DocumentWindow* AppContext::windowOf(const document::PDFFileDocument* document) const {
  for (DocumentWindow* window : windows_) {
    if (window->document() == document) return window;
  }
  return nullptr;
}

DocumentWindow* AppContext::keyWindow() const {
  // A window's own alert or sheet in front still makes it the one the user works in.
  for (QWidget* active = QApplication::activeWindow(); active; active = active->parentWidget()) {
    for (DocumentWindow* window : windows_) {
      if (window == active) return window;
    }
  }
  return nullptr;
}

void AppContext::postMovedFileNotice(document::PDFFileDocument* document, const QVariantMap& userInfo,
                                     bool retried) {
  DocumentWindow* window = windowOf(document);
  QWindow* host = window ? window->windowHandle() : nullptr;
  // A widget has no window handle until its native window exists. The second pass has retried set
  // and posts even with a null host, so there is at most one delay. The QPointer drops the notice
  // if the document is deleted in between.
  if (!host && !retried) {
    // The window may be on its way: one turn later, and then with whatever there is.
    QTimer::singleShot(0, this, [this, document = QPointer(document), userInfo] {
      if (document) postMovedFileNotice(document, userInfo, true);
    });
    return;
  }
  bus_.post(QString::fromLatin1(document::inaccessibleFileMoveName), QVariant::fromValue<QObject*>(host), userInfo);
}

void AppContext::addWindow(document::PDFFileDocument* document) {
  auto* window = new DocumentWindow(document, controller_, bus_);
  new PagesMenu(*window, controller_, picker_, print_);
  windows_.push_back(window);
  focus_.track(window, document, &window->undoManager());
  window->show();
  window->raise();
  window->activateWindow();
}

void AppContext::removeWindow(document::PDFFileDocument* document) {
  DocumentWindow* window = windowOf(document);
  if (!window) return;
  // Removed first, so lookups made during closeForGood no longer find this window, and a repeated
  // call for the same document returns early.
  std::erase(windows_, window);
  window->closeForGood();
  // The close may come from one of the window's own menu items, still on the stack.
  window->deleteLater();
  // After an accepted quit, finished has already been emitted, so closing the last window stays
  // silent.
  if (windows_.empty() && !quitting_) emit finished();
}

void AppContext::open(DocumentWindow* over) {
  picker_.pickFilesToOpen(over, {QStringLiteral("application/pdf")}, [this](const QStringList& paths) {
    for (const QString& path : paths) controller_.openFile(path);
  });
}

void AppContext::quit() {
  controller_.quit([this](bool mayQuit) {
    // The answer may arrive after quit() has returned, and repeated quit commands can bring
    // several; only the first yes counts. The flag is set before the signal so that windows closed
    // in response don't emit it again.
    if (!mayQuit || quitting_) return;
    quitting_ = true;
    emit finished();
  });
}

void AppContext::commandPosted(const QString& name, const QVariant& object) {
  // Null when the variant holds no document. The commands up to about accept that: windowOf then
  // finds no window and the picker or box opens without a parent.
  auto* document = qobject_cast<document::PDFFileDocument*>(object.value<QObject*>());
  // The application's commands act on the document the item's window shows.
  if (name == command::newDocument) {
    controller_.newDocument();
  } else if (name == command::open) {
    open(windowOf(document));
  } else if (name == command::quit) {
    quit();
  } else if (name == command::about) {
    // Left to the window's event loop, like every other question of the program.
    auto* box = new QMessageBox(QMessageBox::Information, tr("About RAV Avidir"),
                                tr("RAV Avidir\nView, mark up and fill PDF documents."), QMessageBox::Ok,
                                windowOf(document));
    // With no parent window nothing else would delete the box, and open() returns at once, so it
    // has to free itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  } else if (!document || !windowOf(document)) {
    // The commands below need a document that still has a window; one arriving after removeWindow
    // took it off the list is ignored.
    return;
  } else if (name == command::save) {
    controller_.save(document);
  } else if (name == command::saveAs) {
    controller_.saveAs(document);
  } else if (name == command::revert) {
    controller_.revertToSaved(document);
  } else if (name == command::close) {
    controller_.close(document);
  }
}

}  // namespace app
