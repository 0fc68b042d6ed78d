#include "forms/FieldValueWriting.h"

#include <algorithm>
#include <optional>

#include "forms/ButtonValues.h"
#include "forms/UnicodeFieldAppearance.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace forms {
namespace {

// The widget a radio value turns on, nothing when every button is to be off. A value that names no state
// of the group leaves it as it is.
std::optional<pdf::Widget*> radioTarget(const QString& value, const std::vector<pdf::Widget*>& writable) {
  switch (radioIntent(value)) {
    case RadioIntent::chooseState: {
      const auto named = std::find_if(writable.begin(), writable.end(), [&value](const pdf::Widget* widget) {
        return radioValue(widget->onStateName()) == value;
      });
      if (named == writable.end()) return std::nullopt;
      return *named;
    }
    case RadioIntent::keepChosen: {
      // "1" says a button is chosen, not which one: the one already chosen, else the first writable one.
      if (writable.empty()) return std::nullopt;
      const auto chosen = std::find_if(writable.begin(), writable.end(),
                                       [](const pdf::Widget* widget) { return widget->buttonState(); });
      return chosen != writable.end() ? *chosen : writable.front();
    }
    case RadioIntent::allOff:
      return nullptr;
  }
  return std::nullopt;
}

// Only buttons whose state differs are written, so that a group already showing the value stays untouched.
// Widgets of the name that are fields of their own (a group made by giving several fields one name) do not
// follow the chosen one, so each is set here.
void writeRadioGroup(const QString& value, const std::vector<std::shared_ptr<pdf::Widget>>& group) {
  std::vector<pdf::Widget*> writable;
  for (const auto& widget : group)
    if (!widget->isReadOnly()) writable.push_back(widget.get());
  const std::optional<pdf::Widget*> target = radioTarget(value, writable);
  if (!target) return;
  const std::string on = *target ? (*target)->onStateName() : std::string();
  for (pdf::Widget* widget : writable)
    if (widget->buttonState() && (!*target || widget->onStateName() != on)) widget->setButtonState(false);
  if (*target && !(*target)->buttonState()) (*target)->setButtonState(true);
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
          if (widget->buttonState() != turnsButtonOn(value)) widget->setButtonState(turnsButtonOn(value));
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
