/*
 * Keeps the raw value and title of each tool in one table, which serves lookups in both
 * directions. Going from a tool to its texts indexes the table, while going from a raw value back
 * to a tool scans it.
 */
#include "editor/EditorTool.h"

namespace editor {
namespace {

struct ToolNames {
  EditorTool tool;
  const char* raw;
  const char* title;
};

constexpr std::array<ToolNames, 9> kToolNames{{
    {EditorTool::select, "select", "Select"},
    {EditorTool::highlight, "highlight", "Highlight"},
    {EditorTool::underline, "underline", "Underline"},
    {EditorTool::strike, "strike", "Strike"},
    {EditorTool::draw, "draw", "Draw"},
    {EditorTool::text, "text", "Text"},
    {EditorTool::note, "note", "Note"},
    {EditorTool::signature, "signature", "Signature"},
    {EditorTool::eraser, "eraser", "Eraser"},
}};

// The enum value is the row number, so rows must stay in enum order: draw is 4 and reads row 4.
const ToolNames& namesOf(EditorTool tool) { return kToolNames[static_cast<size_t>(tool)]; }

}  // namespace

QString rawValue(EditorTool tool) { return QString::fromLatin1(namesOf(tool).raw); }

std::optional<EditorTool> editorToolFromRawValue(QStringView raw) {
  for (const ToolNames& names : kToolNames)
    if (raw == QLatin1StringView(names.raw)) return names.tool;
  return std::nullopt;
}

QString title(EditorTool tool) { return QString::fromLatin1(namesOf(tool).title); }

}  // namespace editor
