/*
 * Checks how UndoManager gathers registered handlers into steps, runs them back, names them and
 * reports its state. A step stays open until the event loop's turn ends or an explicit group
 * closes, so the tests call endTurn wherever a user would have paused; without it, later
 * registrations would join the same step. Handlers leave a trace in a local list or counter, from
 * which the tests read what ran and in which order. Counter stands for an edit that can be redone,
 * because its handler registers the inverse while it runs.
 */
#include "platform/ui/UndoManager.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// Lets the event loop take one turn, as it does between two user events.
void endTurn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

// A value that an edit changes and whose undo handler puts back, registering the inverse (so redo works),
// like an edit that the application can redo.
struct Counter {
  UndoManager& undo;
  int value = 0;

  void set(int newValue, const QString& name) {
    const int old = value;
    value = newValue;
    // The handler calls set again, which registers the opposite change. Run by undo, that
    // registration becomes the redo step; run by redo, it becomes an undo step. It captures this,
    // so the Counter must stay in place as long as the manager may run it.
    undo.registerUndo([this, old] { set(old, QString()); });
    // Handlers pass an empty name, so this is skipped and the step made by an undo or redo keeps
    // the name it had.
    if (!name.isEmpty()) undo.setActionName(name);
  }
};

TEST(UndoManagerTest, RegistrationsOfOneTurnAreOneStepUndoneLastFirst) {
  UndoManager manager;
  std::vector<std::string> ran;
  manager.registerUndo([&] { ran.push_back("a"); });
  manager.registerUndo([&] { ran.push_back("b"); });
  endTurn();
  manager.registerUndo([&] { ran.push_back("c"); });
  endTurn();

  // Takes back the second turn's step alone; the first turn's two handlers wait for the next call
  // and then run as "b", "a".
  manager.undo();
  EXPECT_EQ(ran, (std::vector<std::string>{"c"}));
  ASSERT_TRUE(manager.canUndo());
  manager.undo();
  EXPECT_EQ(ran, (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManagerTest, UndoInTheSameTurnTakesTheOpenStep) {
  UndoManager manager;
  int ran = 0;
  manager.registerUndo([&] { ++ran; });
  manager.registerUndo([&] { ++ran; });
  EXPECT_TRUE(manager.canUndo());
  manager.undo();
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(manager.canUndo());
  endTurn();  // the close queued for this turn finds nothing left
  EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManagerTest, ExplicitGroupsSpanTurnsAndCloseAtTheirEnd) {
  UndoManager manager;
  std::vector<int> ran;
  manager.beginUndoGrouping();
  manager.registerUndo([&] { ran.push_back(1); });
  // The end of a turn does not close a group that was opened explicitly.
  endTurn();
  manager.beginUndoGrouping();  // nested: still the same step
  manager.registerUndo([&] { ran.push_back(2); });
  manager.endUndoGrouping();
  endTurn();
  // Still 1: the inner end took the level from 2 to 1 and left the outer group open.
  EXPECT_EQ(manager.groupingLevel(), 1);
  manager.undo();  // refused while the group is open
  EXPECT_TRUE(ran.empty());
  manager.endUndoGrouping();
  EXPECT_EQ(manager.groupingLevel(), 0);

  // Two groups in one turn are two steps.
  manager.beginUndoGrouping();
  manager.registerUndo([&] { ran.push_back(3); });
  manager.endUndoGrouping();
  manager.beginUndoGrouping();
  manager.registerUndo([&] { ran.push_back(4); });
  manager.endUndoGrouping();
  manager.endUndoGrouping();  // unmatched: nothing

  manager.undo();
  EXPECT_EQ(ran, (std::vector<int>{4}));
  manager.undo();
  EXPECT_EQ(ran, (std::vector<int>{4, 3}));
  // Handlers 1 and 2 were registered in different turns, yet one undo runs both, last first.
  manager.undo();
  EXPECT_EQ(ran, (std::vector<int>{4, 3, 2, 1}));
  EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManagerTest, AGroupInsideATurnsStepJoinsIt) {
  UndoManager manager;
  int ran = 0;
  manager.registerUndo([&] { ++ran; });
  // A step is already open from the registration above, so neither the start nor the end of this
  // group splits it. All three handlers run in one undo.
  manager.beginUndoGrouping();
  manager.registerUndo([&] { ++ran; });
  manager.endUndoGrouping();
  manager.registerUndo([&] { ++ran; });
  endTurn();
  manager.undo();
  EXPECT_EQ(ran, 3);
  EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManagerTest, AnEmptyGroupLeavesNoStep) {
  UndoManager manager;
  manager.beginUndoGrouping();
  // A name alone does not make a step: without a registration the group is dropped and the change
  // count stays at 0.
  manager.setActionName("Nothing");
  manager.endUndoGrouping();
  endTurn();
  EXPECT_FALSE(manager.canUndo());
  EXPECT_EQ(manager.changeCount(), 0u);
}

TEST(UndoManagerTest, RedoComesOnlyFromWhatUndoHandlersRegister) {
  UndoManager manager;
  Counter counter{manager};
  counter.set(5, "Set");
  endTurn();
  manager.registerUndo([] {});  // a change that cannot be redone
  manager.setActionName("Add Note");
  endTurn();

  // Runs the empty handler. It registers nothing, so there is nothing to redo.
  manager.undo();
  EXPECT_FALSE(manager.canRedo());
  // Runs set(0) inside the undo, and the registration it makes is what redo then finds.
  manager.undo();
  EXPECT_EQ(counter.value, 0);
  ASSERT_TRUE(manager.canRedo());
  EXPECT_FALSE(manager.canUndo());

  manager.redo();
  EXPECT_EQ(counter.value, 5);
  EXPECT_FALSE(manager.canRedo());
  ASSERT_TRUE(manager.canUndo());
  manager.undo();
  EXPECT_EQ(counter.value, 0);
  manager.redo();
  EXPECT_EQ(counter.value, 5);
}

TEST(UndoManagerTest, ANewStepEmptiesTheRedoList) {
  UndoManager manager;
  Counter counter{manager};
  counter.set(1, "One");
  endTurn();
  manager.undo();
  ASSERT_TRUE(manager.canRedo());
  counter.set(2, "Two");
  // The redo list is emptied at the registration itself, before the turn ends.
  EXPECT_FALSE(manager.canRedo());
  endTurn();
  manager.undo();
  EXPECT_EQ(counter.value, 0);
  // Gives 2 and not 1: the step that set 1 was on the emptied redo list.
  manager.redo();
  EXPECT_EQ(counter.value, 2);
}

TEST(UndoManagerTest, NamesFollowTheStepsIntoTheMenus) {
  UndoManager manager;
  EXPECT_EQ(manager.undoMenuItemTitle(), "Undo");
  EXPECT_EQ(manager.redoMenuItemTitle(), "Redo");

  Counter counter{manager};
  counter.set(1, "Highlight");
  EXPECT_EQ(manager.undoActionName(), "Highlight");  // named while still open
  endTurn();
  counter.set(2, QString());
  endTurn();
  manager.setActionName("Strike");  // no step open: names the top one
  EXPECT_EQ(manager.undoMenuItemTitle(), "Undo Strike");

  manager.undo();
  EXPECT_EQ(manager.redoMenuItemTitle(), "Redo Strike");  // the redo step keeps the name
  EXPECT_EQ(manager.undoMenuItemTitle(), "Undo Highlight");

  // A handler may name the step it makes.
  manager.registerUndo([&] {
    // Registered while the undo runs, so this is the redo step. The name set next replaces "Delete
    // Annotation", which it would otherwise have carried over.
    manager.registerUndo([] {});
    manager.setActionName("Erase");
  });
  manager.setActionName("Delete Annotation");
  endTurn();
  manager.undo();
  EXPECT_EQ(manager.redoActionName(), "Erase");
  EXPECT_EQ(manager.undoActionName(), "Highlight");

  // A step without a name shows the bare words.
  manager.removeAllActions();
  manager.registerUndo([] {});
  endTurn();
  EXPECT_EQ(manager.undoActionName(), "");
  EXPECT_EQ(manager.undoMenuItemTitle(), "Undo");
}

TEST(UndoManagerTest, TheChangeCountMovesForEveryStepDoneUndoneOrRedoneAndNeverBack) {
  UndoManager manager;
  Counter counter{manager};
  struct Case {
    const char* what;
    std::function<void()> act;
    std::uint64_t count;
  };
  // The cases run in order on one manager, so each count builds on the ones before it and
  // inserting a case shifts the rest. The count moves when a step closes, not when a handler is
  // registered: it is 0 after set(1) and 1 after the turn.
  const std::vector<Case> cases{
      {"registering alone", [&] { counter.set(1, "One"); }, 0},
      {"the turn closes the step", [] { endTurn(); }, 1},
      {"another step", [&] {
         counter.set(2, "Two");
         endTurn();
       }, 2},
      {"undo", [&] { manager.undo(); }, 3},
      {"undo back to the start", [&] { manager.undo(); }, 4},
      {"undo with nothing left", [&] { manager.undo(); }, 4},
      {"redo", [&] { manager.redo(); }, 5},
      {"an empty group", [&] {
         manager.beginUndoGrouping();
         manager.endUndoGrouping();
       }, 5},
      {"removing every step", [&] { manager.removeAllActions(); }, 5},
      {"redo with nothing left", [&] { manager.redo(); }, 5},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(manager.changeCount(), c.count) << c.what;
  }
}

TEST(UndoManagerTest, SignalsStateChangesAndStaysQuietOtherwise) {
  UndoManager manager;
  QSignalSpy spy(&manager, &UndoManager::changed);
  // With nothing to undo, redo or remove, these calls change no state and so must not signal.
  manager.undo();
  manager.redo();
  manager.removeAllActions();
  EXPECT_EQ(spy.count(), 0);

  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<bool()> stateSeen;  // what a menu reading the manager at the signal sees
  };
  QString seenTitle;
  bool seenCanRedo = false;
  // Reads the manager from within the signal, so a signal sent before the state is updated would
  // leave old values here and fail the case.
  QObject::connect(&manager, &UndoManager::changed, [&] {
    seenTitle = manager.undoMenuItemTitle();
    seenCanRedo = manager.canRedo();
  });
  Counter counter{manager};
  const std::vector<Case> cases{
      {"a first registration", [&] {
         counter.set(1, QString());
         endTurn();
       }, [&] { return seenTitle == "Undo"; }},
      {"a name", [&] { manager.setActionName("Draw"); }, [&] { return seenTitle == "Undo Draw"; }},
      {"undo", [&] { manager.undo(); }, [&] { return seenTitle == "Undo" && seenCanRedo; }},
      {"a new step dropping redo", [&] { manager.registerUndo([] {}); }, [&] { return !seenCanRedo; }},
      {"removing everything", [&] { manager.removeAllActions(); }, [&] { return seenTitle == "Undo"; }},
  };
  for (const Case& c : cases) {
    spy.clear();
    c.act();
    // One action may signal more than once, as a registration followed by the close of its step
    // can, so the exact number is left open.
    EXPECT_GE(spy.count(), 1) << c.what;
    EXPECT_TRUE(c.stateSeen()) << c.what;
  }
}

TEST(UndoManagerTest, HandlersOfAGoneOrRemovedTargetAreSkipped) {
  UndoManager manager;
  std::vector<std::string> ran;
  // Held by pointer so that the test can destroy this target while its handler is still
  // registered.
  auto gone = std::make_unique<QObject>();
  QObject kept;
  QObject removed;
  manager.registerUndo(&kept, [&] { ran.push_back("kept"); });
  manager.registerUndo(gone.get(), [&] { ran.push_back("gone"); });
  manager.registerUndo(&removed, [&] { ran.push_back("removed"); });
  endTurn();
  manager.registerUndo(&removed, [&] { ran.push_back("removed alone"); });
  endTurn();

  gone.reset();
  manager.removeAllActions(&removed);  // the second step is left empty and goes
  // Reaches the first step, where the handlers of the destroyed and the removed target are passed
  // over and the remaining one still runs.
  manager.undo();
  EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
  EXPECT_FALSE(manager.canUndo());
}

}  // namespace
}  // namespace ui
