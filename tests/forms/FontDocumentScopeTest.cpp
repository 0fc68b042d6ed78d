/*
 * Checks that a scope object sets the font owner of the current thread and puts the previous one
 * back, either at end() or when it is destroyed. The tests read currentFontOwner() before, inside
 * and after scopes.
 */
#include "forms/FontDocumentScope.h"

#include <gtest/gtest.h>

#include <thread>

namespace forms::DocumentFont {
namespace {

TEST(FontDocumentScope, NamesTheOwnerUntilItEnds) {
  const core::Uuid owner = core::Uuid::random();
  EXPECT_FALSE(currentFontOwner());
  {
    FontDocumentScope scope(owner);
    EXPECT_EQ(currentFontOwner(), owner);
  }
  EXPECT_FALSE(currentFontOwner());
}

TEST(FontDocumentScope, WithoutAnOwnerChangesNothing) {
  const core::Uuid outer = core::Uuid::random();
  FontDocumentScope outerScope(outer);
  {
    FontDocumentScope empty(std::nullopt);
    EXPECT_EQ(currentFontOwner(), outer);
    // Ending a scope that set no owner must not clear the outer one.
    empty.end();
    EXPECT_EQ(currentFontOwner(), outer);
  }
  EXPECT_EQ(currentFontOwner(), outer);
}

TEST(FontDocumentScope, NestedScopesGiveBackTheOuterOwner) {
  const core::Uuid outer = core::Uuid::random();
  const core::Uuid inner = core::Uuid::random();
  FontDocumentScope outerScope(outer);
  {
    FontDocumentScope innerScope(inner);
    EXPECT_EQ(currentFontOwner(), inner);
    innerScope.end();
    EXPECT_EQ(currentFontOwner(), outer);
    innerScope.end();  // ending twice puts nothing back twice
    EXPECT_EQ(currentFontOwner(), outer);
  }
  EXPECT_EQ(currentFontOwner(), outer);
  outerScope.end();
  EXPECT_FALSE(currentFontOwner());
}

TEST(FontDocumentScope, BelongsToItsOwnThread) {
  const core::Uuid mine = core::Uuid::random();
  FontDocumentScope scope(mine);
  // Starts with a value, so finding it empty later shows that the thread wrote to it.
  std::optional<core::Uuid> seenElsewhere = core::Uuid::random();
  std::optional<core::Uuid> seenInsideElsewhere;
  const core::Uuid theirs = core::Uuid::random();
  std::thread other([&] {
    seenElsewhere = currentFontOwner();
    FontDocumentScope otherScope(theirs);
    seenInsideElsewhere = currentFontOwner();
  });
  // The thread writes to these variables by reference, so they are read after it has ended.
  other.join();
  EXPECT_FALSE(seenElsewhere);
  EXPECT_EQ(seenInsideElsewhere, theirs);
  EXPECT_EQ(currentFontOwner(), mine);
}

}  // namespace
}  // namespace forms::DocumentFont
