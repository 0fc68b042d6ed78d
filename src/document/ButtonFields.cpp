#include "document/ButtonFields.h"

#include <optional>
#include <string>
#include <vector>

#include "document/DictionaryEdits.h"
#include "document/NeedAppearances.h"
#include "document/ResolvedValues.h"
#include "objects/Dictionary.h"
#include "objects/XRefSections.h"

namespace document {
namespace {

constexpr std::int64_t kRadioFlag = 1 << 15;
constexpr std::int64_t kPushButtonFlag = 1 << 16;

struct Widget {
  objects::PDFObject object;
  std::optional<std::string> onState;  // the raw name (without "/") of its first state other than Off
};

// The state names of a widget's normal appearance dictionary, in file order.
std::optional<std::string> onStateOf(objects::PDFGraph& graph, const core::Bytes& dictionary) {
  const auto appearance = dictionaryUnder(graph, dictionary, "AP");
  if (!appearance) return std::nullopt;
  const auto normal = dictionaryUnder(graph, *appearance, "N");
  if (!normal) return std::nullopt;
  std::optional<std::string> found;
  objects::rewriteDictionary(*normal, [&](const std::string& key, std::int64_t, std::int64_t, ByteView) {
    if (!found && key != "Off") found = key;
    return std::optional<Bytes>();
  });
  return found;
}

std::vector<Widget> widgetsOf(objects::PDFGraph& graph, const objects::PDFObject& field) {
  std::vector<Widget> widgets;
  const auto kids = objects::dictionaryValue("Kids", *field.dictionary);
  if (!kids) {
    widgets.push_back({field, onStateOf(graph, *field.dictionary)});
    return widgets;
  }
  for (std::int64_t id : objects::referenceIDs(*kids)) {
    auto kid = graph.object(id);
    // A kid with a /T of its own is a field of its own, not a widget of this one.
    if (!kid || !kid->dictionary || kid->stream || objects::dictionaryValue("T", *kid->dictionary)) continue;
    auto state = onStateOf(graph, *kid->dictionary);
    widgets.push_back({std::move(*kid), std::move(state)});
  }
  return widgets;
}

bool hasValue(const Bytes& dictionary, std::string_view key, const std::string& name) {
  const auto value = objects::dictionaryValue(key, dictionary);
  return value && objects::trimmedText(objects::latin1View(*value)) == name;
}

}  // namespace

bool isRadioFlags(std::int64_t flags) {
  return (flags & kRadioFlag) != 0 && (flags & kPushButtonFlag) == 0;
}

bool isPushButtonFlags(std::int64_t flags) {
  return (flags & kPushButtonFlag) != 0;
}

bool turnsButtonOn(const QString& value) {
  return value == u"1" || value.toLower() == u"on";
}

void writeButtonValue(SaveState& state, std::int64_t id, const QString& value, std::int64_t flags) {
  if (isPushButtonFlags(flags)) return;
  const auto field = state.graph.object(id);
  if (!field || !field->dictionary || field->stream) return;
  const bool on = turnsButtonOn(value);
  const bool radio = isRadioFlags(flags);
  // A radio group given the on state of one of its buttons (a choice made in the page) turns that one on.
  const std::optional<std::string> chosen =
      radio && !on && !value.isEmpty() && value != u"0" ? std::optional("/" + value.toStdString()) : std::nullopt;

  std::vector<Widget> widgets = widgetsOf(state.graph, *field);
  std::optional<std::string> fieldState;
  std::vector<std::pair<const Widget*, std::string>> states;
  for (const Widget& widget : widgets) {
    std::string shown = "/Off";
    // A radio group turns on its first widget; a check box every widget whose on state is the value's, so
    // that /V and each /AS agree also when its widgets have different on states.
    const std::optional<std::string> state = widget.onState ? std::optional("/" + *widget.onState) : std::nullopt;
    if (chosen ? state == chosen : on && state && (!fieldState || (!radio && *state == *fieldState))) {
      shown = *state;
      fieldState = shown;
    }
    states.emplace_back(&widget, shown);
  }
  const std::string fieldValue = fieldState.value_or("/Off");

  Bytes fieldDictionary = state.currentDictionary(*field);
  bool fieldChanged = !hasValue(fieldDictionary, "V", fieldValue);
  if (fieldChanged) fieldDictionary = settingDictionaryKey(fieldDictionary, "V", fieldValue);
  for (const auto& [widget, shown] : states) {
    if (widget->object.id == field->id) {
      if (!hasValue(fieldDictionary, "AS", shown)) {
        fieldDictionary = settingDictionaryKey(fieldDictionary, "AS", shown);
        fieldChanged = true;
      }
      continue;
    }
    const Bytes dictionary = state.currentDictionary(widget->object);
    if (hasValue(dictionary, "AS", shown)) continue;
    state.put(widget->object, settingDictionaryKey(dictionary, "AS", shown));
  }
  if (fieldChanged) state.put(*field, std::move(fieldDictionary));
}

}  // namespace document
