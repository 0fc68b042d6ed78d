#include "forms/FieldValueWriting.h"

#include <algorithm>

#include "forms/UnicodeFieldAppearance.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace forms {
namespace {

bool isOnValue(const QString& value) { return value == QStringLiteral("1") || value.toLower() == QStringLiteral("on"); }

void writeRadioGroup(const QString& value, const std::vector<std::shared_ptr<pdf::Widget>>& group) {
  std::vector<pdf::Widget*> writable;
  for (const auto& widget : group)
    if (!widget->isReadOnly()) writable.push_back(widget.get());
  // A button's on state names the button chosen: that one goes on, and the group's others off with it.
  const std::string chosenState = value.toStdString();
  const auto named = std::find_if(writable.begin(), writable.end(),
                                  [&](const pdf::Widget* widget) { return widget->onStateName() == chosenState; });
  if (!isOnValue(value) && named != writable.end()) {
    if (!(*named)->buttonState()) (*named)->setButtonState(true);
    return;
  }
  if (!isOnValue(value)) {
    for (pdf::Widget* widget : writable)
      if (widget->buttonState()) widget->setButtonState(false);
    return;
  }
  if (writable.empty()) return;
  // One widget goes on: the one already chosen ("on" says a button is chosen, not which one), else the first
  // writable one. Widgets of the name that are fields of their own (a group made by giving several fields one
  // name) do not follow it, so they are turned off here.
  const auto chosen =
      std::find_if(writable.begin(), writable.end(), [](const pdf::Widget* widget) { return widget->buttonState(); });
  pdf::Widget* first = chosen != writable.end() ? *chosen : writable.front();
  first->setButtonState(true);
  const std::string on = first->onStateName();
  for (pdf::Widget* widget : writable)
    if (widget != first && widget->onStateName() != on && widget->buttonState()) widget->setButtonState(false);
}

}  // namespace

void applyFieldValues(const FieldValues& values, const WidgetsByName& widgets) {
  useOwnTextAppearances();
  for (const auto& [name, value] : values) {
    const auto found = widgets.find(name);
    if (found == widgets.end()) continue;
    const auto& list = found->second;
    if (!list.empty() && list.front()->controlType() == pdf::Widget::ControlType::radioButton) {
      writeRadioGroup(value, list);
      continue;
    }
    for (const auto& widget : list) {
      if (widget->isReadOnly()) continue;
      switch (widget->fieldType()) {
        case pdf::Widget::FieldType::button:
          // A check box already in that state is left as the file has it.
          if (widget->buttonState() != isOnValue(value)) widget->setButtonState(isOnValue(value));
          break;
        case pdf::Widget::FieldType::signature:
          break;
        default: {
          // A value the field's font cannot show is drawn by us as it is set.
          const std::string text = value.toStdString();
          if (widget->stringValue().value_or(std::string()) != text) widget->setStringValue(text);
        }
      }
    }
  }
}

}  // namespace forms
