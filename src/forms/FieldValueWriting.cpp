#include "forms/FieldValueWriting.h"

#include "platform/pdf/Widget.h"

namespace forms {
namespace {

bool isOnValue(const QString& value) { return value == QStringLiteral("1") || value.toLower() == QStringLiteral("on"); }

void writeRadioGroup(const QString& value, const std::vector<std::shared_ptr<pdf::Widget>>& group) {
  const bool on = isOnValue(value);
  for (const auto& widget : group) {
    if (widget->isReadOnly()) continue;
    widget->setButtonState(on);
    if (on) return;  // only the first writable widget is turned on
  }
}

}  // namespace

void applyFieldValues(const FieldValues& values, const WidgetsByName& widgets) {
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
          widget->setButtonState(isOnValue(value));
          break;
        case pdf::Widget::FieldType::signature:
          break;
        default: {
          const std::string text = value.toStdString();
          if (widget->stringValue().value_or(std::string()) != text) widget->setStringValue(text);
        }
      }
    }
  }
}

}  // namespace forms
