/*
 * Looks icons up by name; with neither a theme nor a bundled one, the result is null.
 */
#include "app/ThemeIcon.h"

#include <QFile>

namespace app {

QIcon themeIcon(const QString& name) {
  const QString bundled = QStringLiteral(":/icons/%1.svg").arg(name);
  return QIcon::fromTheme(name, QFile::exists(bundled) ? QIcon(bundled) : QIcon());
}

}  // namespace app
