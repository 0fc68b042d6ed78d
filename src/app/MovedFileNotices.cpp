/*
 * Decides which moved-file notice a window shows. While the host window is unknown, a notice is
 * held as pending; setHostWindow() then shows it if it was addressed to that window. Once the host
 * is known, matching notices are applied at once and others dropped.
 */
#include "app/MovedFileNotices.h"

#include <QMetaType>

namespace app {

namespace {

std::optional<QString> stringValue(const QVariantMap& info, const QString& key) {
  const QVariant value = info.value(key);
  // The type must match exactly: a missing key or a number gives no value instead of a converted
  // string.
  if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
  return value.toString();
}

}  // namespace

void MovedFileNotices::onMovedFileNotice(QObject* window, const QVariantMap& userInfo) {
  if (!window) return;
  const QVariant clearValue = userInfo.value(QStringLiteral("clear"));
  const bool clear = clearValue.metaType() == QMetaType::fromType<bool>() && clearValue.toBool();
  const auto message = stringValue(userInfo, QStringLiteral("message"));
  const auto displayName = stringValue(userInfo, QStringLiteral("displayName"));
  if (hostWindow) {
    if (hostWindow == window) applyMovedFileNotice(message, displayName, clear);
    return;
  }
  // The first window to get a notice holds the slot until a clear for it or a matching host
  // empties it. A later message for the same window replaces the held one.
  if (pendingWindow && pendingWindow != window) return;
  if (clear) {
    pendingWindow = nullptr;
    pendingNotice.reset();
    pendingDisplayName.reset();
  } else if (message) {
    pendingWindow = window;
    pendingNotice = message;
    pendingDisplayName = displayName;
  }
}

void MovedFileNotices::applyMovedFileNotice(const std::optional<QString>& message,
                                            const std::optional<QString>& displayName, bool clear) {
  if (clear) {
    shown.reset();
    // Calling an empty std::function throws, so it is tested first. If the document has no name,
    // the preserved one stays.
    if (currentDisplayName) {
      if (auto name = currentDisplayName()) preservedDisplayName = std::move(name);
    }
    return;
  }
  if (message) shown = message;
  if (displayName && !displayName->isEmpty()) preservedDisplayName = displayName;
}

void MovedFileNotices::setHostWindow(QObject* window) {
  if (!window) {
    hostWindow = nullptr;
    return;
  }
  hostWindow = window;
  // A notice held for another window stays pending.
  if (!pendingWindow || pendingWindow != window) return;
  if (pendingNotice) shown = pendingNotice;
  if (pendingDisplayName && !pendingDisplayName->isEmpty()) preservedDisplayName = pendingDisplayName;
  pendingWindow = nullptr;
  pendingNotice.reset();
  pendingDisplayName.reset();
}

}  // namespace app
