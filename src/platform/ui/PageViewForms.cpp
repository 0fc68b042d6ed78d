// The page view filling the form's widgets in place: check boxes, radio buttons and choice fields answer a
// click as a PDF reader's page does. Text fields are left to whoever edits text (the editor's inline editor).

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <functional>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "platform/ui/PageView.h"

namespace ui {

namespace {

// The list of a combo box, laid over the field: it goes once a choice is made or the list closes unused.
class ChoiceList : public QComboBox {
 public:
  ChoiceList(QWidget* parent, std::function<void()> closed) : QComboBox(parent), closed_(std::move(closed)) {}

  void hidePopup() override {
    QComboBox::hidePopup();
    // A typed text stays open for Return; a plain list has nothing more to offer once its popup is gone.
    if (!isEditable() && closed_) closed_();
  }

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    QComboBox::focusOutEvent(event);
    if (isEditable() && !view()->isVisible() && closed_) closed_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && closed_) {
      closed_();
      return;
    }
    QComboBox::keyPressEvent(event);
  }

 private:
  std::function<void()> closed_;
};

bool fillsInPlace(const pdf::Widget& widget) {
  switch (widget.fieldType()) {
    case pdf::Widget::FieldType::choice: return true;
    case pdf::Widget::FieldType::button: return widget.controlType() != pdf::Widget::ControlType::pushButton;
    default: return false;
  }
}

// The value an option writes, for a text shown in the list or typed.
std::string exportValueFor(const pdf::Widget& widget, const std::string& text) {
  for (const pdf::Widget::ChoiceOption& option : widget.choiceOptions())
    if (option.displayText == text) return option.exportValue;
  return text;
}

}  // namespace

bool PageView::allowsFormFilling() const {
  return document_ && !document_->isLocked() && document_->permissions().allowsFormFieldEntry;
}

std::shared_ptr<pdf::Widget> PageView::fillableWidgetAt(QPointF viewPoint) const {
  const auto page = pageAt(viewPoint);
  if (!page) return nullptr;
  const gfx::Point point = viewToPage(viewPoint, *page);
  const auto annotations = page->annotations().all();
  for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
    auto widget = std::dynamic_pointer_cast<pdf::Widget>(*it);
    if (!widget || !pdf::isWidget(*widget) || !widget->shouldDisplay()) continue;
    if (!widget->bounds().standardized().contains(point)) continue;
    // The topmost widget takes the click; a text field or push button on top keeps it from those below.
    return fillsInPlace(*widget) ? widget : nullptr;
  }
  return nullptr;
}

std::optional<PageView::FieldFill> PageView::fillFor(const std::shared_ptr<pdf::Widget>& widget,
                                                     gfx::Point pagePoint) const {
  switch (widget->fieldType()) {
    case pdf::Widget::FieldType::button:
      if (widget->controlType() == pdf::Widget::ControlType::checkBox)
        return FieldFill{widget, widget->buttonState() ? "0" : "1"};
      // A chosen radio button stays chosen: a click never leaves a group without a choice.
      if (widget->buttonState()) return std::nullopt;
      return FieldFill{widget, widget->onStateName()};
    case pdf::Widget::FieldType::choice: {
      if (widget->isComboBox()) return std::nullopt;
      const auto option = widget->listOptionAt(pagePoint);
      if (!option) return std::nullopt;
      std::string value = widget->choiceOptions().at(std::size_t(*option)).exportValue;
      if (widget->stringValue().value_or(std::string()) == value) return std::nullopt;
      return FieldFill{widget, std::move(value)};
    }
    default: return std::nullopt;
  }
}

std::optional<PageView::FieldFill> PageView::fillAt(QPointF viewPoint) const {
  const auto widget = fillableWidgetAt(viewPoint);
  const auto page = widget ? widget->page() : nullptr;
  if (!page) return std::nullopt;
  return fillFor(widget, viewToPage(viewPoint, *page));
}

bool PageView::pressFormWidget(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const auto widget = fillableWidgetAt(event->position());
  if (!widget) return false;
  event->accept();
  closeChoiceList();
  if (widget->fieldType() == pdf::Widget::FieldType::button) focusedWidget_ = widget;
  setFocus(Qt::MouseFocusReason);
  if (!allowsFormFilling() || widget->isReadOnly()) return true;
  if (widget->isComboBox()) {
    openChoiceList(widget);
    return true;
  }
  const auto page = widget->page();
  if (const auto fill = page ? fillFor(widget, viewToPage(event->position(), *page)) : std::nullopt)
    fillFormField(*fill);
  return true;
}

bool PageView::keyFormWidget(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) return false;
  const std::shared_ptr<pdf::Widget> widget = focusedWidget_;
  const auto page = widget ? widget->page() : nullptr;
  if (!page || indexOf(*page) < 0) return false;
  event->accept();
  if (!allowsFormFilling() || widget->isReadOnly()) return true;
  const gfx::Rect box = widget->bounds().standardized();
  if (const auto fill = fillFor(widget, {box.midX(), box.midY()})) fillFormField(*fill);
  return true;
}

void PageView::fillFormField(const FieldFill& fill) {
  pdf::Widget& widget = *fill.widget;
  if (widget.fieldType() == pdf::Widget::FieldType::button)
    widget.setButtonState(widget.controlType() == pdf::Widget::ControlType::radioButton || fill.value == "1");
  else
    widget.setStringValue(fill.value);
  if (const auto page = widget.page()) invalidatePage(*page);
}

void PageView::openChoiceList(const std::shared_ptr<pdf::Widget>& widget) {
  const auto page = widget->page();
  if (!page) return;
  auto* list = new ChoiceList(viewport(), [this] { closeChoiceList(); });
  choiceList_ = list;
  const std::string current = widget->stringValue().value_or(std::string());
  int currentIndex = -1;
  for (const pdf::Widget::ChoiceOption& option : widget->choiceOptions()) {
    if (option.exportValue == current) currentIndex = list->count();
    list->addItem(QString::fromStdString(option.displayText));
  }
  const bool editable = widget->isEditableComboBox();
  list->setEditable(editable);
  list->setCurrentIndex(currentIndex);
  if (editable) list->setEditText(QString::fromStdString(current));
  // The list holds its field while it is open: nothing else may.
  const auto choose = [this, chosen = widget](const QString& text) {
    closeChoiceList();
    if (!chosen->page() || !allowsFormFilling()) return;
    std::string value = exportValueFor(*chosen, text.toStdString());
    if (chosen->stringValue().value_or(std::string()) != value) fillFormField({chosen, std::move(value)});
  };
  QObject::connect(list, &QComboBox::textActivated, this, choose);
  // Over the field, at least wide and high enough to read.
  QRect place = pageToView(widget->bounds().standardized(), *page).toAlignedRect();
  place.setSize(place.size().expandedTo(QSize(60, 20)));
  list->setGeometry(place);
  list->show();
  list->setFocus(Qt::MouseFocusReason);
  if (editable)
    list->lineEdit()->selectAll();
  else
    list->showPopup();
}

void PageView::closeChoiceList() {
  if (!choiceList_) return;
  QComboBox* list = choiceList_;
  choiceList_ = nullptr;
  list->hide();
  list->deleteLater();
  // The view takes the keys back from the list it held.
  if (isVisible()) setFocus(Qt::OtherFocusReason);
}

}  // namespace ui
