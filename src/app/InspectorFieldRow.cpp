/*
 * Shows one form field at a time with an editor that suits its kind, and can be given another
 * field later. showItem compares the new item with the one held, replaces the editor or its
 * contents only where they differ, and then keeps the new item. User input leaves as valueEdited
 * while typing and as committed when finished; values set by the program are kept from emitting
 * either. No editor exists until an item calls for one.
 */
#include "app/InspectorFieldRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/InspectorStyle.h"
#include "app/InspectorWheel.h"

namespace app {

InspectorFieldRow::InspectorFieldRow(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 4, 0, 4);
  layout_->setSpacing(4);
  name_ = new QLabel(this);
  name_->setFont(inspector::subheadlineFont());
  // Not wrapped: thousands of wrapping labels make every layout pass of a large form ask each for its
  // height at the panel's width. A name too long for the panel is cut off; its tool tip shows it whole.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  page_ = new QLabel(this);
  page_->setFont(inspector::captionFont());
  inspector::makeSecondary(page_);
  layout_->addWidget(name_);
  layout_->addWidget(page_);
}

// Radio groups and choice fields share the combo box. A signature gets a text field, which
// showItem keeps disabled.
InspectorFieldRow::EditorKind InspectorFieldRow::editorKind(forms::FormFieldItem::Kind kind) {
  switch (kind) {
    case forms::FormFieldItem::Kind::checkbox:
      return EditorKind::toggle;
    case forms::FormFieldItem::Kind::radio:
    case forms::FormFieldItem::Kind::choice:
      return EditorKind::choice;
    case forms::FormFieldItem::Kind::text:
    case forms::FormFieldItem::Kind::signature:
    case forms::FormFieldItem::Kind::unknown:
      return EditorKind::text;
  }
  return EditorKind::text;
}

void InspectorFieldRow::makeEditor(EditorKind kind) {
  // Deleting the box also deletes an editor inside it: the combo box is its child, while a check
  // box or line edit is the box itself. Both pointers are cleared so that neither dangles.
  delete editorBox_;
  editorBox_ = nullptr;
  editor_ = nullptr;
  switch (kind) {
    case EditorKind::none:
      break;
    case EditorKind::toggle: {
      auto* toggle = new QCheckBox(QStringLiteral("On"), this);
      // clicked is not emitted by setChecked, so showing a value commits nothing.
      connect(toggle, &QCheckBox::clicked, this,
              [this](bool on) { emit committed(on ? QStringLiteral("1") : QStringLiteral("0")); });
      editorBox_ = editor_ = toggle;
      break;
    }
    case EditorKind::choice: {
      editorBox_ = new QWidget(this);
      auto* box = new QHBoxLayout(editorBox_);
      box->setContentsMargins(0, 0, 0, 0);
      auto* label = new QLabel(QStringLiteral("Value"), editorBox_);
      auto* picker = new QComboBox(editorBox_);
      inspector::scrollPastUnlessFocused(picker);
      label->setBuddy(picker);
      box->addWidget(label);
      box->addWidget(picker, 1);
      // activated reports user choices, including one of the entry already selected, which is why
      // the value is compared.
      connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        const QString value = picker->itemData(index).toString();
        if (value == item_.value) return;  // the same choice again changes nothing
        // Stored before the signal, so that a showItem call made in answer to it sees no
        // difference and does not report the choice as changed again.
        item_.value = value;
        emit committed(value);
      });
      editor_ = picker;
      break;
    }
    case EditorKind::text: {
      auto* field = new QLineEdit(this);
      field->setPlaceholderText(QStringLiteral("Value"));
      field->setAccessibleName(QStringLiteral("Value"));
      field->installEventFilter(this);
      // textEdited, unlike textChanged, stays silent on setText. Keeping item_ in step means a
      // later comparison starts from what the user typed.
      connect(field, &QLineEdit::textEdited, this, [this](const QString& value) {
        item_.value = value;
        emit valueEdited(value);
      });
      connect(field, &QLineEdit::returnPressed, this, [this, field] { emit committed(field->text()); });
      editorBox_ = editor_ = field;
      break;
    }
  }
  // A toggle is as wide as its label, so that a click beside it toggles nothing.
  if (editorBox_) layout_->addWidget(editorBox_, 0, kind == EditorKind::toggle ? Qt::AlignLeft : Qt::Alignment());
  editorKind_ = kind;
}

bool InspectorFieldRow::eventFilter(QObject* watched, QEvent* event) {
  // Tab commits and then moves the focus on as usual; losing the focus any other way commits nothing.
  if (watched == editor_ && event->type() == QEvent::KeyPress && editorKind_ == EditorKind::text) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) emit committed(static_cast<QLineEdit*>(editor_)->text());
  }
  // The base filter returns false, so the key still reaches the field after the commit.
  return QWidget::eventFilter(watched, event);
}

bool InspectorFieldRow::showItem(const forms::FormFieldItem& item, bool locked) {
  // Must be worked out before item_ is replaced. It is true only if the same field, with the same
  // options, has a new value: "A" to "B" counts, but a row handed a field of another name does
  // not, or its value would be committed as if chosen.
  const bool choiceChanged = hasItem_ && editorKind_ == EditorKind::choice && item.kind == item_.kind &&
                             item.name == item_.name && item.choices == item_.choices && item.value != item_.value;
  const EditorKind kind = editorKind(item.kind);
  if (kind != editorKind_) makeEditor(kind);
  if (!hasItem_ || item.name != item_.name) {
    name_->setText(item.name);
    name_->setToolTip(item.name);
  }
  if (!hasItem_ || item.pageIndex != item_.pageIndex) page_->setText(QStringLiteral("Page %1").arg(item.pageIndex + 1));
  if (kind == EditorKind::choice &&
      (!hasItem_ || item.choices != item_.choices || item.choiceLabels != item_.choiceLabels)) {
    auto* picker = static_cast<QComboBox*>(editor_);
    // Clearing and refilling move the current index, which would otherwise be signalled as a
    // change.
    const QSignalBlocker blocker(picker);
    picker->clear();
    // A radio group's states show their labels; a choice field's options are their own.
    for (std::size_t i = 0; i < item.choices.size(); ++i)
      picker->addItem(i < item.choiceLabels.size() ? item.choiceLabels[i] : item.choices[i], item.choices[i]);
  }
  // Comes after the options are filled in, since the value is looked up among them.
  showValue(item);
  const bool enabled = !locked && item.kind != forms::FormFieldItem::Kind::signature;
  if (editor_->isEnabled() != enabled) editor_->setEnabled(enabled);
  // Last, because every comparison above needs the previous item.
  item_ = item;
  hasItem_ = true;
  return choiceChanged;
}

void InspectorFieldRow::showValue(const forms::FormFieldItem& item) {
  const QSignalBlocker blocker(editor_);
  switch (editorKind_) {
    case EditorKind::toggle:
      // Anything but "1", an empty value included, shows as off.
      static_cast<QCheckBox*>(editor_)->setChecked(item.value == QLatin1String("1"));
      break;
    case EditorKind::choice: {
      // A value that is none of the options shows no selection.
      auto* picker = static_cast<QComboBox*>(editor_);
      // findData gives -1 when nothing matches, and that index clears the selection.
      picker->setCurrentIndex(picker->findData(item.value));
      break;
    }
    case EditorKind::text: {
      auto* field = static_cast<QLineEdit*>(editor_);
      // setText moves the cursor to the end and drops the field's undo history, so equal text is
      // left untouched while someone is typing.
      if (field->text() != item.value) field->setText(item.value);
      break;
    }
    case EditorKind::none:
      break;
  }
}

}  // namespace app
