#pragma once
// Which document the user works in: the document (and its undo manager) of the active window among the
// windows registered here. Absent while no registered window is active. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace ui {

class UndoManager;

class FocusTracker : public QObject {
  Q_OBJECT
 public:
  explicit FocusTracker(QObject* parent = nullptr);

  // The window stays registered until it is destroyed or removed; registering it again replaces its objects.
  void track(QWidget* window, QObject* document, UndoManager* undoManager = nullptr);
  void untrack(QWidget* window);

  QWidget* activeWindow() const { return active_; }
  QObject* activeDocument() const;
  UndoManager* activeUndoManager() const;

 signals:
  // The active window changed, or the active window's objects did.
  void activeChanged();

 private:
  struct Tracked {
    QPointer<QWidget> window;
    QPointer<QObject> document;
    QPointer<UndoManager> undoManager;
  };
  const Tracked* find(const QWidget* window) const;
  void refresh();

  std::vector<Tracked> tracked_;
  QPointer<QWidget> active_;
};

}  // namespace ui
