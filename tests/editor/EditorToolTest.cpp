/*
 * Checks that each listed tool's raw value converts back to the same tool, and that the conversion
 * is exact: other letter case, surrounding spaces or an unknown name yield no tool.
 */
#include "editor/EditorTool.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

TEST(EditorToolTest, EveryToolRoundTripsThroughItsRawValue) {
  for (EditorTool tool : allEditorTools) {
    std::optional<EditorTool> back = editorToolFromRawValue(rawValue(tool));
    ASSERT_TRUE(back.has_value()) << rawValue(tool).toStdString();
    EXPECT_EQ(*back, tool);
  }
}

TEST(EditorToolTest, OnlyTheExactRawValuesNameATool) {
  for (const char* raw : {"", "Select", "SELECT", " select", "select ", "pen", "strikethrough"})
    EXPECT_FALSE(editorToolFromRawValue(QString::fromLatin1(raw)).has_value()) << '"' << raw << '"';
}

}  // namespace
}  // namespace editor
