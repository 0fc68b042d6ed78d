#pragma once

class QWidget;

namespace editor {

// The widgets that keep the arrow and page keys for their own caret: line edits, text edits and plain text
// edits, and editable combo boxes and spin boxes, whose line edit holds the caret while they have focus.
bool isTextInputWidget(const QWidget* widget);

}  // namespace editor
