/*
 * Turns keys and focus loss in the inline editors into calls on the actions they were given, and
 * builds the two kinds of editor. Events come in through the InlineEditorWidget overrides: event()
 * offers Tab to tookTab, keyPressEvent offers keys to tookKey, and both end in
 * handleInlineEditorKey. A key that is taken there does not reach the base widget.
 */
#include "editor/InlineEditorWidgets.h"

#include <QPalette>
#include <QTextDocument>

#include "editor/EditorPDFView.h"

namespace editor {

bool handleInlineEditorKey(const QKeyEvent& event, const InlineEditorActions& actions) {
  if (const std::optional<int> delta = EditorPDFView::pageTurnDelta(event)) {
    // The key counts as handled even without an action, so a detached editor does not pass it on
    // to the text widget.
    if (actions.turnPage) actions.turnPage(*delta);
    return true;
  }
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (actions.commit) actions.commit();
      return true;
    case Qt::Key_Escape:
      if (actions.cancel) actions.cancel();
      return true;
    default:
      return false;
  }
}

bool focusLossCommits(Qt::FocusReason reason) {
  switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::OtherFocusReason:
      return true;
    default:
      return false;
  }
}

// The handlers run on copies of the actions: one may end the editor.
bool InlineEditor::tookTab(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
  return tookKey(key);
}

bool InlineEditor::tookKey(QKeyEvent* event) {
  const InlineEditorActions actions = actions_;
  if (!handleInlineEditorKey(*event, actions)) return false;
  // After the handler only the event is touched, no member, because the editor may be gone by now.
  event->accept();
  return true;
}

void InlineEditor::lostFocus(const QFocusEvent& event) {
  if (!focusLossCommits(event.reason()) || !actions_.commit) return;
  // Calling the member directly would let a detach() during the commit empty the function while it
  // runs.
  const auto commit = actions_.commit;
  commit();
}

InlineFieldEditor* makeInlineFieldEditor(InlineEditorActions actions, QWidget* parent) {
  auto* editor = new InlineFieldEditor(std::move(actions), parent);
  editor->setFrame(true);
  editor->setAutoFillBackground(true);
  return editor;
}

InlineBoxEditor* makeInlineBoxEditor(InlineEditorActions actions, QWidget* parent) {
  auto* editor = new InlineBoxEditor(std::move(actions), parent);
  editor->setFrameShape(QFrame::NoFrame);
  editor->setAcceptRichText(false);
  editor->setLineWrapMode(QTextEdit::WidgetWidth);
  editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The document's own margin would otherwise add to the one given through setTextMargins and push
  // the text off its place.
  editor->document()->setDocumentMargin(0);
  editor->viewport()->setAutoFillBackground(false);
  QPalette palette = editor->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  editor->setPalette(palette);
  return editor;
}

}  // namespace editor
