#pragma once

#include <QString>

#include <optional>

namespace app {

// The first name when present and not empty, else the second, else "Untitled PDF".
QString documentTitleFallback(const std::optional<QString>& first, const std::optional<QString>& second);

// A window's title: the file's name, else the name kept from a file that moved away, else the document
// system's name for it. That last is "Untitled PDF" for the first new document, and "Untitled PDF 2" and on
// for the next ones, so that two new windows (and the close questions about them) are told apart.
QString documentTitle(const QString& filePath, const std::optional<QString>& preservedDisplayName,
                      const QString& displayName);

}  // namespace app
