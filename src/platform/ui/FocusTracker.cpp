/*
 * Follows Qt's focus signals to tell which registered window is active. Each signal leads to
 * refresh, which drops dead entries, maps the active window to a registered one and emits
 * activeChanged when the result differs. The document and undo manager are looked up from that
 * window on request.
 */
#include "platform/ui/FocusTracker.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>

#include "platform/ui/UndoManager.h"

namespace ui {

FocusTracker::FocusTracker(QObject* parent) : QObject(parent) {
  // Focus moves inside a window too; only the window it lands in matters here.
  connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { refresh(); });
}

void FocusTracker::track(QWidget* window, QObject* document, UndoManager* undoManager) {
  untrack(window);
  tracked_.push_back({window, document, undoManager});
  // Qt clears QPointers to an object before it emits destroyed, so refresh finds the entry's
  // window null and removes it.
  connect(window, &QObject::destroyed, this, [this] { refresh(); });
  if (window == active_) emit activeChanged();
  refresh();
}

void FocusTracker::untrack(QWidget* window) {
  std::erase_if(tracked_, [window](const Tracked& entry) { return entry.window == window; });
  refresh();
}

// The pointer leads into tracked_ and is valid only until that list changes.
const FocusTracker::Tracked* FocusTracker::find(const QWidget* window) const {
  if (!window) return nullptr;
  const auto it = std::find_if(tracked_.begin(), tracked_.end(),
                               [window](const Tracked& entry) { return entry.window == window; });
  return it == tracked_.end() ? nullptr : &*it;
}

QObject* FocusTracker::activeDocument() const {
  const Tracked* entry = find(active_);
  // Null also when the document was destroyed before its window.
  return entry ? entry->document.data() : nullptr;
}

UndoManager* FocusTracker::activeUndoManager() const {
  const Tracked* entry = find(active_);
  return entry ? entry->undoManager.data() : nullptr;
}

void FocusTracker::refresh() {
  std::erase_if(tracked_, [](const Tracked& entry) { return !entry.window; });
  QWidget* window = QApplication::activeWindow();
  // A dialog over a document window keeps that window's document in focus.
  while (window && !find(window) && window->parentWidget()) window = window->parentWidget()->window();
  if (!find(window)) window = nullptr;
  // Focus moves within one window end here without a signal.
  if (window == active_) return;
  // Set before the signal, so that receivers asking for the active document get the new one.
  active_ = window;
  emit activeChanged();
}

}  // namespace ui
