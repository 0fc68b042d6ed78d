#pragma once
// The application: the document system, the command bus, the focus tracker and one window per open
// document. It answers the commands that are the application's (new, open, save, save as, revert, close,
// quit, about) and ends the program, through `finished`, when the last window closed or the user quit.
// Main thread only.

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

#include "document/DocumentController.h"
#include "platform/ui/CommandBus.h"
#include "app/WindowPrompts.h"
#include "platform/ui/FocusTracker.h"
#include "platform/ui/PrintService.h"

namespace document {
class DocumentPrompts;
class PDFFileDocument;
}  // namespace document

namespace ui {
class FilePicker;
}

namespace app {

class DocumentWindow;

class AppContext : public QObject {
  Q_OBJECT
 public:
  AppContext(document::DocumentPrompts& prompts, ui::FilePicker& picker, QObject* parent = nullptr);
  ~AppContext() override;

  // Opens each path, or a new untitled document when there is none; a path that fails (missing, unreadable,
  // not a PDF) gets its alert. False when no window opened.
  bool start(const QStringList& paths);

  document::DocumentController& controller() { return controller_; }
  ui::CommandBus& bus() { return bus_; }
  ui::FocusTracker& focusTracker() { return focus_; }
  ui::PrintService& printService() { return print_; }
  const std::vector<DocumentWindow*>& windows() const { return windows_; }
  DocumentWindow* windowOf(const document::PDFFileDocument* document) const;

 signals:
  // The program has nothing left to show: its last window closed, or the user quit.
  void finished();

 private:
  void open(DocumentWindow* over);
  void commandPosted(const QString& name, const QVariant& object);
  void addWindow(document::PDFFileDocument* document);
  void removeWindow(document::PDFFileDocument* document);
  // The document system's moved-file notice to the document's window, once that is there.
  void postMovedFileNotice(document::PDFFileDocument* document, const QVariantMap& userInfo, bool retried);
  // The document window the user works in: the application's active window, when it is one of ours.
  DocumentWindow* keyWindow() const;
  void quit();

  ui::FilePicker& picker_;
  ui::CommandBus bus_;
  ui::FocusTracker focus_;
  ui::PrintService print_;
  // Failures go to the key window's alert, every other question to the prompts given.
  WindowPrompts prompts_;
  // Before the windows: they show its documents.
  document::DocumentController controller_;
  std::vector<DocumentWindow*> windows_;
  bool quitting_ = false;
};

}  // namespace app
