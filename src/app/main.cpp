// RAV Avidir: a PDF viewer and editor.

#include <QApplication>
#include <QStringList>

#include "app/AppContext.h"
#include "app/DocumentDialogs.h"
#include "document/PageImageCaches.h"
#include "platform/core/Log.h"
#include "platform/core/ProcessHeap.h"
#include "platform/ui/FilePicker.h"
#include "rastercache/SharedPageImageCaches.h"
#include "watchdog/MainThreadWatchdog.h"

int main(int argc, char** argv) {
  core::keepFreedHeapMemory();
  QApplication application(argc, argv);
  QApplication::setApplicationName("RAV Avidir");
  QApplication::setOrganizationName("RAVAvidir");
  QApplication::setDesktopFileName(core::applicationId());
  // The program ends when the document system has closed the last document, not when a window goes.
  QApplication::setQuitOnLastWindowClosed(false);

  // Before the first document: every document makes its thumbnail store through them. Declared before the
  // application's windows so that they outlive its documents.
  rastercache::SharedPageImageCaches pageImageCaches;
  document::registerPageImageCaches(&pageImageCaches);

  app::DocumentDialogs dialogs;
  ui::FilePicker picker;
  app::AppContext context(dialogs, picker);
  // The document system's questions go to the window the user works in.
  QObject::connect(&context.focusTracker(), &ui::FocusTracker::activeChanged, &context,
                   [&] { dialogs.setWindow(context.focusTracker().activeWindow()); });
  // exit, not quit: quit asks every window to close first, and a document window only closes once its
  // document has, which the document system has settled already.
  QObject::connect(&context, &app::AppContext::finished, &application, [] { QCoreApplication::exit(0); },
                   Qt::QueuedConnection);
  // Watches for stalls before the first file opens: an opening that never ends is a stall too, answered
  // once the event loop runs.
  watchdog::MainThreadWatchdog::startWatchdog();
  if (!context.start(QApplication::arguments().mid(1))) return 1;
  return QApplication::exec();
}
