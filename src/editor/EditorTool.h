#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace editor {

// The editing tool the page editor dispatches its mouse events on. The raw values are what menus and the
// command bus carry, so they never change; the order is the order of the tool picker.
enum class EditorTool { select, highlight, underline, strike, draw, text, note, signature, eraser };

inline constexpr std::array<EditorTool, 9> allEditorTools{
    EditorTool::select, EditorTool::highlight, EditorTool::underline, EditorTool::strike,   EditorTool::draw,
    EditorTool::text,   EditorTool::note,      EditorTool::signature, EditorTool::eraser};

QString rawValue(EditorTool tool);
// Exactly the nine raw values, compared case-sensitively; anything else is no tool.
std::optional<EditorTool> editorToolFromRawValue(QStringView raw);
// What the tool picker and the undo action names show, verbatim.
QString title(EditorTool tool);

}  // namespace editor
