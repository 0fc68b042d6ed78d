#pragma once
// Whether the program has a display to show its windows on, settled before the application object is made:
// where Qt's platform cannot start, it aborts the process after a plugin message meant for developers. The
// program ends instead with one line on stderr and status 1.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace app {

// The line the program ends with when it has no display.
QString noDisplayMessage();

// Whether the platform named (Qt's platform name, or a list of names separated by ';'; empty: the system's
// choice) has a display to reach with these values of DISPLAY and WAYLAND_DISPLAY. Platforms that draw
// nowhere (offscreen, minimal) need none.
bool displayNamed(const QString& platform, const QByteArray& display, const QByteArray& waylandDisplay);
// The same for this process: its -platform argument, else QT_QPA_PLATFORM, and its environment.
bool displayNamedHere(int argc, char** argv);

// While alive, a platform that fails to start ends the program with noDisplayMessage() and status 1 instead
// of an abort; the messages written while it starts are held and passed on once `started` is called.
class PlatformStartGuard {
 public:
  PlatformStartGuard();
  ~PlatformStartGuard();
  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

  // The application object is made: what was held goes to stderr, and a failure aborts again as usual.
  void started();
};

}  // namespace app
