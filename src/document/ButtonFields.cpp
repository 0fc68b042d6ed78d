#include "document/ButtonFields.h"

#include <optional>
#include <string>
#include <vector>

#include "document/DictionaryEdits.h"
#include "document/ResolvedValues.h"
#include "forms/ButtonValues.h"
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

// The first state name of a widget's normal appearance dictionary other than Off, in file order.
std::optional<std::string> onStateOf(objects::PDFGraph& graph, const core::Bytes& dictionary) {
  const auto appearance = dictionaryUnder(graph, dictionary, "AP");
  if (!appearance) return std::nullopt;
  const auto normal = dictionaryUnder(graph, *appearance, "N");
  if (!normal) return std::nullopt;
  std::optional<std::string> found;
  objects::visitDictionaryEntries(*normal, [&](std::string_view key, ByteView) {
    if (!found && objects::decodedName(key) != "Off") found = std::string(key);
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

// The name a key holds, decoded and without its "/"; nothing when the value is absent or not a name.
std::optional<std::string> nameValue(const Bytes& dictionary, std::string_view key) {
  const auto value = objects::dictionaryValue(key, dictionary);
  if (!value) return std::nullopt;
  const std::string_view text = objects::trimmedText(objects::latin1View(*value));
  if (text.empty() || text.front() != '/') return std::nullopt;
  return objects::decodedName(text.substr(1));
}

// The widget whose own on state it shows, as the document read it: its /AS, else the field's /V.
bool showsOn(const Bytes& widgetDictionary, const Bytes& fieldDictionary, const std::string& onState) {
  const auto shown = nameValue(widgetDictionary, "AS");
  if (shown) return *shown != "Off";
  return nameValue(fieldDictionary, "V") == objects::decodedName(onState);
}

// The raw on state (without "/") the value turns on, "" meaning every widget off; nothing when the value
// leaves the field as it is.
std::optional<std::optional<std::string>> targetState(SaveState& state, const objects::PDFObject& field,
                                                      const std::vector<Widget>& widgets, const QString& value,
                                                      bool radio) {
  using Target = std::optional<std::string>;
  const auto firstOnState = [&]() -> Target {
    for (const Widget& widget : widgets)
      if (widget.onState) return widget.onState;
    return std::nullopt;
  };
  if (!radio) return forms::turnsButtonOn(value) ? firstOnState() : Target();
  switch (forms::radioIntent(value)) {
    case forms::RadioIntent::chooseState:
      for (const Widget& widget : widgets)
        if (widget.onState && forms::radioValue(objects::decodedName(*widget.onState)) == value) return widget.onState;
      return std::nullopt;
    case forms::RadioIntent::keepChosen: {
      const Bytes fieldDictionary = state.currentDictionary(field);
      for (const Widget& widget : widgets) {
        if (!widget.onState) continue;
        const Bytes dictionary = widget.object.id == field.id ? fieldDictionary : state.currentDictionary(widget.object);
        if (showsOn(dictionary, fieldDictionary, *widget.onState)) return widget.onState;
      }
      return firstOnState();
    }
    case forms::RadioIntent::allOff:
      return Target();
  }
  return std::nullopt;
}

}  // namespace

bool isRadioFlags(std::int64_t flags) {
  return (flags & kRadioFlag) != 0 && (flags & kPushButtonFlag) == 0;
}

bool isPushButtonFlags(std::int64_t flags) {
  return (flags & kPushButtonFlag) != 0;
}

void writeButtonValue(SaveState& state, std::int64_t id, const QString& value, std::int64_t flags) {
  if (isPushButtonFlags(flags)) return;
  const auto field = state.graph.object(id);
  if (!field || !field->dictionary || field->stream) return;
  const std::vector<Widget> widgets = widgetsOf(state.graph, *field);
  const auto target = targetState(state, *field, widgets, value, isRadioFlags(flags));
  if (!target) return;
  // Every widget with the chosen on state goes on, so that /V and each /AS agree also where a check box's
  // widgets (or a radio group's buttons in unison) share one state.
  const std::optional<std::string> chosen = target->has_value() ? std::optional(objects::decodedName(**target)) : std::nullopt;

  const Bytes fieldAsRead = state.currentDictionary(*field);
  Bytes fieldDictionary = fieldAsRead;
  bool fieldChanged = false;
  // A widget keeps its /AS, or its lack of one, while it shows what it is to show.
  const auto setState = [&](Bytes& dictionary, const Widget& widget) {
    const bool on = chosen && widget.onState && objects::decodedName(*widget.onState) == *chosen;
    const auto shown = nameValue(dictionary, "AS");
    if (shown ? *shown == (on ? *chosen : std::string("Off"))
              : (widget.onState && showsOn(dictionary, fieldAsRead, *widget.onState)) == on)
      return false;
    dictionary = settingDictionaryKey(dictionary, "AS", "/" + (on ? *widget.onState : std::string("Off")));
    return true;
  };
  for (const Widget& widget : widgets) {
    if (widget.object.id == field->id) {
      fieldChanged = setState(fieldDictionary, widget) || fieldChanged;
      continue;
    }
    Bytes dictionary = state.currentDictionary(widget.object);
    if (setState(dictionary, widget)) state.put(widget.object, std::move(dictionary));
  }
  // An off field that had no /V gets none: absent and /Off read the same.
  const auto held = nameValue(fieldDictionary, "V");
  if (chosen ? held != chosen : held && *held != "Off") {
    fieldDictionary = settingDictionaryKey(fieldDictionary, "V", "/" + target->value_or("Off"));
    fieldChanged = true;
  }
  if (fieldChanged) state.put(*field, std::move(fieldDictionary));
}

}  // namespace document
