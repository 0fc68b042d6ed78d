#pragma once
// The display settings every window shares, stored under these keys with these defaults.

#include <QString>

namespace app::settings {

inline const QString enableLiveText = QStringLiteral("ravavidir.enableLiveText");
inline const QString showMarkupControls = QStringLiteral("ravavidir.showMarkupControls");
inline const QString acrobatMatchedRendering = QStringLiteral("ravavidir.acrobatMatchedRendering");

// The stored value, or the key's default when none is stored.
bool value(const QString& key);
void setValue(const QString& key, bool on);

}  // namespace app::settings
