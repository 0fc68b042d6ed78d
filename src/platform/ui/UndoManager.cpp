/*
 * Collects undo handlers into an open step, moves closed steps onto an undo list, and replays them
 * to produce redo steps and back again. The running state decides where a registration goes: into
 * the step being made by a replay, or into the open step. A step closes through a queued call at
 * the end of the turn, at the end of an explicit group, or just before an undo or redo.
 */
#include "platform/ui/UndoManager.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace ui {

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Handler handler) { registerUndo(nullptr, std::move(handler)); }

void UndoManager::registerUndo(QObject* target, Handler handler) {
  // The flag is stored because a null pointer alone could not tell a handler without a target from
  // one whose target was destroyed.
  Registration registration{target != nullptr, target, std::move(handler)};
  // This branch leaves the redo list alone; otherwise undoing one step would discard the redo
  // steps already there.
  if (running_ != Running::none) {
    if (!made_) made_.emplace();
    made_->registrations.push_back(std::move(registration));
    return;
  }
  const bool couldUndo = canUndo();
  const bool hadRedo = !redoSteps_.empty();
  redoSteps_.clear();
  openStep().registrations.push_back(std::move(registration));
  // Inside an explicit group the group's end closes the step.
  if (explicitLevel_ == 0 && !closesAtEndOfTurn_) {
    // The flag lets one queued close serve every registration of the turn.
    closesAtEndOfTurn_ = true;
    QMetaObject::invokeMethod(this, [this] { closeAtEndOfTurn(); }, Qt::QueuedConnection);
  }
  if (!couldUndo || hadRedo) emit changed();
}

void UndoManager::setActionName(const QString& name) {
  Step* step = nullptr;
  if (running_ != Running::none) {
    if (!made_) made_.emplace();
    step = &*made_;
  } else if (open_) {
    step = &*open_;
  } else if (!undoSteps_.empty()) {
    step = &undoSteps_.back();
  }
  if (!step || step->name == name) return;
  step->name = name;
  // During a replay the signal is left to noteChange(), once the replay has finished.
  if (running_ == Running::none) emit changed();
}

void UndoManager::beginUndoGrouping() {
  if (running_ != Running::none) return;  // handlers add to the step being made
  openStep();
  ++explicitLevel_;
}

void UndoManager::endUndoGrouping() {
  if (running_ != Running::none || explicitLevel_ == 0) return;
  --explicitLevel_;
  // A step opened in this turn before the group stays open until the turn ends.
  if (explicitLevel_ == 0 && !closesAtEndOfTurn_) closeStep();
}

// The turn's own step counts as one level: a registration followed by two begins gives 3.
int UndoManager::groupingLevel() const { return explicitLevel_ + (closesAtEndOfTurn_ && open_ ? 1 : 0); }

bool UndoManager::canUndo() const {
  return !undoSteps_.empty() || (open_ && !open_->registrations.empty());
}

bool UndoManager::canRedo() const { return !redoSteps_.empty(); }

void UndoManager::undo() {
  if (running_ != Running::none || explicitLevel_ > 0) return;
  closeStep();
  // Tested only after closeStep(), which may have just put the open step on the list.
  if (undoSteps_.empty()) return;
  // The step is taken off the list before it runs, so handlers that clear the history do not touch
  // the step being replayed.
  Step step = std::move(undoSteps_.back());
  undoSteps_.pop_back();
  if (std::optional<Step> redoStep = run(std::move(step), Running::undo)) redoSteps_.push_back(std::move(*redoStep));
  noteChange();
}

void UndoManager::redo() {
  if (running_ != Running::none || explicitLevel_ > 0) return;
  closeStep();
  if (redoSteps_.empty()) return;
  Step step = std::move(redoSteps_.back());
  redoSteps_.pop_back();
  // Pushed directly, not through registerUndo(), so the remaining redo steps survive: redoing one
  // of three leaves two.
  if (std::optional<Step> undoStep = run(std::move(step), Running::redo)) undoSteps_.push_back(std::move(*undoStep));
  noteChange();
}

QString UndoManager::undoActionName() const {
  if (open_ && !open_->registrations.empty()) return open_->name;
  return undoSteps_.empty() ? QString() : undoSteps_.back().name;
}

QString UndoManager::redoActionName() const { return redoSteps_.empty() ? QString() : redoSteps_.back().name; }

QString UndoManager::undoMenuItemTitle() const {
  const QString name = undoActionName();
  return name.isEmpty() ? tr("Undo") : tr("Undo %1").arg(name);
}

QString UndoManager::redoMenuItemTitle() const {
  const QString name = redoActionName();
  return name.isEmpty() ? tr("Redo") : tr("Redo %1").arg(name);
}

void UndoManager::removeAllActions() {
  const bool hadAny = canUndo() || canRedo();
  undoSteps_.clear();
  redoSteps_.clear();
  open_.reset();
  // Ends still to come from open groups now do nothing. The queued-close flag stays set, since
  // that call will still arrive and close whatever is registered later in this turn.
  explicitLevel_ = 0;
  if (hadAny) emit changed();
}

void UndoManager::removeAllActions(const QObject* target) {
  // Handlers registered without a target hold a null pointer too, so a null argument would match
  // them all.
  if (!target) return;
  bool removedAny = false;
  auto strip = [&](Step& step) {
    const auto before = step.registrations.size();
    std::erase_if(step.registrations,
                  [&](const Registration& registration) { return registration.target.data() == target; });
    removedAny = removedAny || step.registrations.size() != before;
    return step.registrations.empty();
  };
  std::erase_if(undoSteps_, strip);
  std::erase_if(redoSteps_, strip);
  // The open step stays open even when emptied; closeStep() drops it if nothing more joins.
  if (open_) strip(*open_);
  if (removedAny) emit changed();
}

UndoManager::Step& UndoManager::openStep() {
  if (!open_) open_.emplace();
  return *open_;
}

void UndoManager::closeStep() {
  if (!open_) return;
  Step step = std::move(*open_);
  // Moving from an optional leaves it engaged, so the reset is what marks that no step is open.
  open_.reset();
  if (step.registrations.empty()) return;
  undoSteps_.push_back(std::move(step));
  noteChange();
}

void UndoManager::closeAtEndOfTurn() {
  closesAtEndOfTurn_ = false;
  // Inside an explicit group the step is left for endUndoGrouping(), which can close it now that
  // the flag is down.
  if (explicitLevel_ == 0) closeStep();
}

std::optional<UndoManager::Step> UndoManager::run(Step step, Running running) {
  // Reset even when a handler throws, so the manager stays usable.
  struct Reset {
    UndoManager* manager;
    ~Reset() {
      manager->running_ = Running::none;
      manager->made_.reset();
    }
  } reset{this};
  running_ = running;
  // Starts with the replayed step's name, so undoing "Highlight" offers redoing "Highlight" unless
  // a handler sets another name.
  made_ = Step{{}, step.name};
  for (auto it = step.registrations.rbegin(); it != step.registrations.rend(); ++it) {
    if (it->hasTarget && it->target.isNull()) continue;
    it->handler();
  }
  if (made_->registrations.empty()) return std::nullopt;
  // The result is built before the guard's destructor clears the member.
  return std::move(made_);
}

void UndoManager::noteChange() {
  ++changeCount_;
  emit changed();
}

}  // namespace ui
