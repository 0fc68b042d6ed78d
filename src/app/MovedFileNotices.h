#pragma once
// The moved-file notice of one window, with the notice held back while the window does not yet know the
// platform window it lives in (notices are addressed to that). No widgets: the window shows `shown`.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;

namespace app {

struct MovedFileNotices {
  QObject* hostWindow = nullptr;
  std::optional<QString> shown;  // the banner text
  std::optional<QString> preservedDisplayName;
  QObject* pendingWindow = nullptr;
  std::optional<QString> pendingNotice;
  std::optional<QString> pendingDisplayName;
  // The document's name of the moment, read when a notice clears; none when it has none.
  std::function<std::optional<QString>()> currentDisplayName;

  // A notice for `window` with the document system's user information.
  void onMovedFileNotice(QObject* window, const QVariantMap& userInfo);
  // The window learned (or lost) the platform window it lives in.
  void setHostWindow(QObject* window);
  void applyMovedFileNotice(const std::optional<QString>& message, const std::optional<QString>& displayName,
                            bool clear);
  void dismiss() { shown.reset(); }
};

}  // namespace app
