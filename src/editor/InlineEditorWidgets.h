#pragma once
// The inline editors laid over an annotation: a framed line edit for text fields, a bare word-wrapping text
// edit for text boxes. Both keys and focus go
// through InlineEditorActions, which the editor view fills in.
//
// Return, Enter and Tab commit (Tab is caught before focus traversal), Escape cancels, Page Up and Page Down
// turn the page. Losing focus commits only for reasons inside the window (a click, Tab, a widget taking
// focus); another window, a menu or a popup taking it leaves the edit open.

#include <QLineEdit>
#include <QTextEdit>

#include <functional>

namespace editor {

struct InlineEditorActions {
  std::function<void()> commit;
  std::function<void()> cancel;
  std::function<void(int)> turnPage;
};

// Handles the editor's own keys; false for every other key.
bool handleInlineEditorKey(const QKeyEvent& event, const InlineEditorActions& actions);
bool focusLossCommits(Qt::FocusReason reason);

class InlineFieldEditor final : public QLineEdit {
  Q_OBJECT
 public:
  explicit InlineFieldEditor(InlineEditorActions actions, QWidget* parent = nullptr);
  // Drops the actions: an editor being torn down commits nothing when it loses focus.
  void detach() { actions_ = {}; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  InlineEditorActions actions_;
};

// No frame, no background, no scroll bars, no document margin: the box's own look shows through.
class InlineBoxEditor final : public QTextEdit {
  Q_OBJECT
 public:
  explicit InlineBoxEditor(InlineEditorActions actions, QWidget* parent = nullptr);
  void detach() { actions_ = {}; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  InlineEditorActions actions_;
};

}  // namespace editor
