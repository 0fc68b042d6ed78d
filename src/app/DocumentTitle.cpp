/*
 * Chooses a window's title by falling through a list of names until one is not empty.
 */
#include "app/DocumentTitle.h"

#include <QFileInfo>

namespace app {

QString documentTitleFallback(const std::optional<QString>& first, const std::optional<QString>& second) {
  if (first && !first->isEmpty()) return *first;
  if (second && !second->isEmpty()) return *second;
  return QStringLiteral("Untitled PDF");
}

QString documentTitle(const QString& filePath, const std::optional<QString>& preservedDisplayName,
                      const QString& displayName) {
  std::optional<QString> fileName;
  // "/tmp/a.pdf" gives "a.pdf". A path ending in a slash gives an empty name, so the next
  // candidate is used.
  if (!filePath.isEmpty()) fileName = QFileInfo(filePath).fileName();
  return documentTitleFallback(fileName, (preservedDisplayName && !preservedDisplayName->isEmpty())
                                             ? preservedDisplayName
                                             : std::optional<QString>(displayName));
}

}  // namespace app
