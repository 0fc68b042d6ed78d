#include "editor/InlineEditorWidgets.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextDocument>

#include "editor/EditorPDFView.h"

namespace editor {

bool handleInlineEditorKey(const QKeyEvent& event, const InlineEditorActions& actions) {
  if (const std::optional<int> delta = EditorPDFView::pageTurnDelta(event)) {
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

InlineFieldEditor::InlineFieldEditor(InlineEditorActions actions, QWidget* parent)
    : QLineEdit(parent), actions_(std::move(actions)) {
  setFrame(true);
  setAutoFillBackground(true);
  setAttribute(Qt::WA_MacShowFocusRect, true);
}

namespace {

// Tab would move the focus before keyPressEvent sees it.
bool tookTab(QEvent* event, const InlineEditorActions& actions) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
  const InlineEditorActions copy = actions;  // a handler may end the editor
  handleInlineEditorKey(*key, copy);
  event->accept();
  return true;
}

bool tookKey(QKeyEvent* event, const InlineEditorActions& actions) {
  const InlineEditorActions copy = actions;
  if (!handleInlineEditorKey(*event, copy)) return false;
  event->accept();
  return true;
}

void lostFocus(const QFocusEvent& event, const InlineEditorActions& actions) {
  if (!focusLossCommits(event.reason()) || !actions.commit) return;
  const auto commit = actions.commit;
  commit();
}

}  // namespace

bool InlineFieldEditor::event(QEvent* event) { return tookTab(event, actions_) || QLineEdit::event(event); }

void InlineFieldEditor::keyPressEvent(QKeyEvent* event) {
  if (!tookKey(event, actions_)) QLineEdit::keyPressEvent(event);
}

void InlineFieldEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  lostFocus(*event, actions_);
}

InlineBoxEditor::InlineBoxEditor(InlineEditorActions actions, QWidget* parent)
    : QTextEdit(parent), actions_(std::move(actions)) {
  setFrameShape(QFrame::NoFrame);
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  setPalette(palette);
}

bool InlineBoxEditor::event(QEvent* event) { return tookTab(event, actions_) || QTextEdit::event(event); }

void InlineBoxEditor::keyPressEvent(QKeyEvent* event) {
  if (!tookKey(event, actions_)) QTextEdit::keyPressEvent(event);
}

void InlineBoxEditor::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  lostFocus(*event, actions_);
}

}  // namespace editor
