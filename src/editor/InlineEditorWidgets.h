#pragma once
// The inline editors laid over an annotation: a framed line edit for text fields, a bare word-wrapping text
// edit for text boxes. Both keys and focus go through InlineEditorActions, which the editor view fills in.
//
// Return, Enter and Tab commit (Tab is caught before focus traversal), Escape cancels, Page Up and Page Down
// turn the page. Losing focus commits only for reasons inside the window (a click, Tab, a widget taking
// focus); another window, a menu or a popup taking it leaves the edit open.

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>

#include <functional>
#include <type_traits>

namespace editor {

struct InlineEditorActions {
  std::function<void()> commit;
  std::function<void()> cancel;
  std::function<void(int)> turnPage;
};

// Handles the editor's own keys; false for every other key.
bool handleInlineEditorKey(const QKeyEvent& event, const InlineEditorActions& actions);
bool focusLossCommits(Qt::FocusReason reason);

// Detached editors (being torn down) do nothing of their own: losing focus then commits nothing.
class InlineEditor {
 public:
  virtual ~InlineEditor() = default;
  void detach() { actions_ = {}; }

 protected:
  explicit InlineEditor(InlineEditorActions actions) : actions_(std::move(actions)) {}
  // Tab, which would move the focus before keyPressEvent sees it.
  bool tookTab(QEvent* event);
  bool tookKey(QKeyEvent* event);
  void lostFocus(const QFocusEvent& event);

 private:
  InlineEditorActions actions_;
};

// An editing widget of class Base with the inline editors' keys and focus rule.
template <class Base>
class InlineEditorWidget final : public Base, public InlineEditor {
 public:
  InlineEditorWidget(InlineEditorActions actions, QWidget* parent) : Base(parent), InlineEditor(std::move(actions)) {}
  // Where the text goes inside the editor.
  void setTextMargins(const QMargins& margins) {
    if constexpr (std::is_base_of_v<QAbstractScrollArea, Base>)
      Base::setViewportMargins(margins);
    else
      Base::setTextMargins(margins);
  }

 protected:
  bool event(QEvent* event) override { return tookTab(event) || Base::event(event); }
  void keyPressEvent(QKeyEvent* event) override {
    if (!tookKey(event)) Base::keyPressEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    Base::focusOutEvent(event);
    lostFocus(*event);
  }
};

using InlineFieldEditor = InlineEditorWidget<QLineEdit>;
using InlineBoxEditor = InlineEditorWidget<QTextEdit>;

// A field's editor: framed, on the base colour.
InlineFieldEditor* makeInlineFieldEditor(InlineEditorActions actions, QWidget* parent);
// A box's editor: no frame, no background, no scroll bars, no document margin, word wrap.
InlineBoxEditor* makeInlineBoxEditor(InlineEditorActions actions, QWidget* parent);

}  // namespace editor
