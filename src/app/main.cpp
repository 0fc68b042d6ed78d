// RAV Avidir: a PDF viewer and editor.

#include <QApplication>
#include <QStringList>

#include <cstdio>

#include "app/AppContext.h"
#include "app/DiagnosticLogging.h"
#include "app/DocumentDialogs.h"
#include "app/GraphicalDisplay.h"
#include "document/PageImageCaches.h"
#include "platform/core/Log.h"
#include "platform/core/ProcessHeap.h"
#include "platform/ui/FilePicker.h"
#include "rastercache/SharedPageImageCaches.h"
#include "watchdog/MainThreadWatchdog.h"

int main(int argc, char** argv) {
  core::keepFreedHeapMemory();
  app::quietDiagnosticLogging();
  if (!app::displayNamedHere(argc, argv)) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(app::noDisplayMessage()));
    return 1;
  }
  app::PlatformStartGuard platformStart;
  QApplication application(argc, argv);
  platformStart.started();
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
  if (!context.start(QApplication::arguments().mid(1))) {
    // Nothing opened: the program ends, unsuccessfully, once the user has read why in each alert.
    dialogs.whenAlertsDismissed([] { QCoreApplication::exit(1); });
    return QApplication::exec();
  }
  return QApplication::exec();
}
