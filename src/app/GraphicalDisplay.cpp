/*
 * Decides from a platform name and two environment values whether a start is worth trying, then
 * covers the start itself with a temporary Qt message handler. The guard and its handler share
 * three file-level variables, so one guard at a time can be in effect. Until the guard is
 * released, ordinary messages are queued and a fatal one ends the process.
 */
#include "app/GraphicalDisplay.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace app {

namespace {

// Platforms that need neither an X server nor a Wayland compositor.
bool drawsNowhere(const QString& platform) {
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
         platform == QLatin1String("vnc") || platform == QLatin1String("linuxfb") ||
         platform.startsWith(QLatin1String("eglfs"));
}

QtMessageHandler previousHandler = nullptr;
bool guarding = false;
QStringList held;

// The queued lines are dropped on the fatal path. _Exit runs no destructors or exit handlers and
// need not flush stdio, hence the explicit flush before it.
void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(noDisplayMessage()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  held << qFormatLogMessage(type, context, message);
}

}  // namespace

QString noDisplayMessage() {
  return QCoreApplication::translate("GraphicalDisplay",
                                     "ravavidir: a graphical display is needed, and none could be reached (set "
                                     "DISPLAY or WAYLAND_DISPLAY)");
}

bool displayNamed(const QString& platform, const QByteArray& display, const QByteArray& waylandDisplay) {
  const bool x11 = !display.isEmpty();
  const bool wayland = !waylandDisplay.isEmpty();
  if (platform.isEmpty()) return x11 || wayland;
  // One usable entry is enough: "wayland;xcb" with only DISPLAY set passes over the first entry
  // and returns true at the second, while "wayland" alone returns false.
  for (const QString& entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    // Options follow the name after a colon ("xcb:...", "offscreen:...").
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (drawsNowhere(name)) return true;
    if (name == QLatin1String("xcb") && x11) return true;
    if (name.startsWith(QLatin1String("wayland")) && wayland) return true;
    // A platform of another kind is left to Qt; the guard catches its failure.
    if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland"))) return true;
  }
  return false;
}

bool displayNamedHere(int argc, char** argv) {
  QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  // Stops one short of the end so that argv[index + 1] exists; a trailing -platform is ignored,
  // and the last of several wins.
  for (int index = 1; index + 1 < argc; ++index) {
    if (std::strcmp(argv[index], "-platform") == 0 || std::strcmp(argv[index], "--platform") == 0)
      platform = QString::fromLocal8Bit(argv[index + 1]);
  }
  return displayNamed(platform, qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
}

PlatformStartGuard::PlatformStartGuard() {
  guarding = true;
  held.clear();
  previousHandler = qInstallMessageHandler(holdOrEnd);
}

PlatformStartGuard::~PlatformStartGuard() { started(); }

void PlatformStartGuard::started() {
  // The destructor calls this too, so a second call must not reinstall the old handler.
  if (!guarding) return;
  guarding = false;
  qInstallMessageHandler(previousHandler);
  for (const QString& line : std::exchange(held, {})) std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

}  // namespace app
