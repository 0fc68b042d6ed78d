// RAV Avidir: a PDF viewer and editor.

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "app/ViewerWindow.h"
#include "document/PageImageCaches.h"
#include "platform/core/Log.h"
#include "platform/core/ProcessHeap.h"
#include "rastercache/SharedPageImageCaches.h"
#include "watchdog/MainThreadWatchdog.h"

int main(int argc, char** argv) {
  core::keepFreedHeapMemory();
  QApplication application(argc, argv);
  QApplication::setApplicationName("RAV Avidir");
  QApplication::setOrganizationName("RAVAvidir");
  QApplication::setDesktopFileName(core::applicationId());

  // Before the first document: every document makes its thumbnail store through them. Declared before the
  // window so that they outlive its documents.
  rastercache::SharedPageImageCaches pageImageCaches;
  document::registerPageImageCaches(&pageImageCaches);

  app::ViewerWindow window;
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) window.openFile(args.at(1));
  window.show();
  // Watches for stalls from the first turn of the event loop on.
  QTimer::singleShot(0, &application, [] { watchdog::MainThreadWatchdog::startWatchdog(); });
  return QApplication::exec();
}
