#pragma once
// One field of the inspector's field list: its name, its page and an editor for its kind. Check boxes
// toggle "On"; a choice field picks from its options and a radio group from its buttons' states; every
// other kind types its value, which is committed by Return or Tab and by nothing else. A locked field's editor is disabled; so is a
// signature's, since nothing writes or paints a signature field's text.
//
// The row only edits; the list it belongs to keeps the values and commits them.

#include <QWidget>

#include "forms/FormFieldItem.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class InspectorFieldRow : public QWidget {
  Q_OBJECT

 public:
  explicit InspectorFieldRow(QWidget* parent = nullptr);

  // Shows the item, changing only what differs from what the row shows. Returns true when the row showed
  // this same choice field already and its value changed: a choice commits every change it shows.
  bool showItem(const forms::FormFieldItem& item, bool locked);

  // The check box, combo box or line edit; nullptr before the first item.
  QWidget* editor() const { return editor_; }

 signals:
  // A keystroke in a text editor: the value is not committed yet.
  void valueEdited(const QString& value);
  // The user committed this value.
  void committed(const QString& value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class EditorKind { none, toggle, choice, text };
  static EditorKind editorKind(forms::FormFieldItem::Kind kind);
  void makeEditor(EditorKind kind);
  void showValue(const forms::FormFieldItem& item);

  QVBoxLayout* layout_;
  QLabel* name_;
  QLabel* page_;
  QWidget* editorBox_ = nullptr;  // the editor, or the editor with its label
  QWidget* editor_ = nullptr;
  EditorKind editorKind_ = EditorKind::none;
  bool hasItem_ = false;
  forms::FormFieldItem item_;  // as shown
};

}  // namespace app
