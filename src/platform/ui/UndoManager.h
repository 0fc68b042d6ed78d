#pragma once
// A window's undo history: steps of undo handlers with a name each, for Edit > Undo and Redo.
//
// Steps: every handler registered during one turn of the event loop joins one step, which closes when
// control returns to the loop; beginUndoGrouping/endUndoGrouping make a step explicitly (nested pairs make
// one step). Undo runs the top step's handlers, the last registered first; whatever they register becomes
// the redo step, so a handler that registers nothing leaves nothing to redo. Redo runs a redo step the same
// way, and what its handlers register becomes an undo step again. A new step outside undo and redo empties
// the redo list.
//
// Handlers may name an object they act on: once that object is gone they are skipped, and
// removeAllActions(target) takes them out. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

class UndoManager : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void()>;

  explicit UndoManager(QObject* parent = nullptr);
  ~UndoManager() override;

  // Adds a handler to the step being made: the redo step while undoing, an undo step otherwise.
  void registerUndo(Handler handler);
  // The same, for a handler that acts on `target`: skipped once the target is gone.
  void registerUndo(QObject* target, Handler handler);

  // Names the step being made; with none open, the step on top of the undo list. Callers pass translated
  // text (tr()).
  void setActionName(const QString& name);

  // Explicit steps; pairs nest. An unmatched end does nothing.
  void beginUndoGrouping();
  void endUndoGrouping();
  int groupingLevel() const;

  bool canUndo() const;
  bool canRedo() const;
  // Undoes the top step; a step still open in this turn is closed first. Nothing while an explicit group is
  // open or while undoing or redoing.
  void undo();
  void redo();
  bool isUndoing() const { return running_ == Running::undo; }
  bool isRedoing() const { return running_ == Running::redo; }

  // The name of the step undo or redo would run (empty when it has none or there is no such step).
  QString undoActionName() const;
  QString redoActionName() const;
  // "Undo Highlight", or "Undo" for a step without a name; the same for redo.
  QString undoMenuItemTitle() const;
  QString redoMenuItemTitle() const;

  // Forgets every step, the open one too.
  void removeAllActions();
  // Forgets every handler acting on `target`; steps left empty go.
  void removeAllActions(const QObject* target);

  // Moves by one whenever a step is done (closed), undone or redone; it never goes back, so a document
  // whose edits were undone still counts as changed.
  std::uint64_t changeCount() const { return changeCount_; }

 signals:
  // Something that menus show changed: can undo or redo, a step's name, or the change count.
  void changed();

 private:
  struct Registration {
    bool hasTarget = false;
    QPointer<QObject> target;
    Handler handler;
  };
  struct Step {
    std::vector<Registration> registrations;
    QString name;
  };
  enum class Running { none, undo, redo };

  // The step being made, opened on first use.
  Step& openStep();
  void closeStep();
  void closeAtEndOfTurn();
  // Runs the step's handlers last first; returns what they registered.
  std::optional<Step> run(Step step, Running running);
  void noteChange();

  std::vector<Step> undoSteps_;
  std::vector<Step> redoSteps_;
  std::optional<Step> open_;         // the step of this turn or of an explicit group
  int explicitLevel_ = 0;            // nesting of beginUndoGrouping
  bool closesAtEndOfTurn_ = false;   // a close is queued for when control returns to the loop
  Running running_ = Running::none;
  std::optional<Step> made_;         // what handlers register while undoing or redoing
  std::uint64_t changeCount_ = 0;
};

}  // namespace ui
