#include "document/FieldAppearance.h"

#include "document/AppearanceFontCoverage.h"
#include "document/AppearanceShownText.h"
#include "document/DictionaryEdits.h"
#include "document/NeedAppearances.h"
#include "document/NewTextAppearance.h"
#include "document/ResolvedValues.h"
#include "document/StandardAppearanceFonts.h"
#include "document/TextOperands.h"
#include "document/TextTokens.h"
#include "forms/DefaultAppearance.h"
#include "objects/Dictionary.h"
#include "objects/XRefSections.h"

namespace document {
namespace {

constexpr std::int64_t kMultilineFlag = 1 << 12;
constexpr std::int64_t kPasswordFlag = 1 << 13;
constexpr std::int64_t kFileSelectFlag = 1 << 20;
constexpr std::int64_t kCombFlag = 1 << 24;

bool startsWithDictionary(ByteView value) {
  const auto start = static_cast<std::size_t>(objects::skipWhitespaceAndComments(value, 0));
  return start + 1 < value.size() && value[start] == '<' && value[start + 1] == '<';
}

// The number of the field's normal appearance: /N of an inline /AP, else an /N of the field itself.
std::optional<std::int64_t> normalAppearanceNumber(ByteView dictionary) {
  if (const auto appearance = objects::dictionaryValue("AP", dictionary); appearance && startsWithDictionary(*appearance))
    if (const auto number = objects::referenceValue("N", *appearance)) return number;
  return objects::referenceValue("N", dictionary);
}

int combCells(ByteView dictionary, ByteView fallback) {
  const auto own = [&](const char* key) {
    const auto value = objects::integerValue(key, dictionary);
    return value ? value : objects::integerValue(key, fallback);
  };
  const auto flags = own("Ff").value_or(0);
  const auto maxLength = own("MaxLen").value_or(0);
  if ((flags & kCombFlag) == 0 || (flags & (kMultilineFlag | kPasswordFlag | kFileSelectFlag)) != 0) return 0;
  return maxLength > 0 && maxLength <= 10'000 ? static_cast<int>(maxLength) : 0;
}

}  // namespace

bool rewriteAppearanceInPlace(SaveState& state, const FormFieldTree& tree, std::int64_t number, const QString& value) {
  if (tree.appearanceUsers(number) > 1) return false;
  const auto appearance = state.graph.object(number);
  if (!appearance || !appearance->dictionary || !appearance->stream) return false;
  const TextOperators operators = scanTextOperators(*appearance->stream);
  if (!operators.lastTj || operators.showCount != 1) return false;
  const auto coverage = appearanceFontCoverage(state.graph, *appearance->dictionary, operators.lastTj->fontResource);
  const auto codes = coverage ? coverage->encode(value) : std::nullopt;
  if (!codes) return false;

  const Bytes content = replacedRange(*appearance->stream, operators.lastTj->begin, operators.lastTj->end,
                                      literalString(*codes));
  const Bytes encrypted = state.graph.encryptStream(content, number, appearance->generation);
  Bytes dictionary = removingDictionaryKey(*appearance->dictionary, "Filter");
  dictionary = removingDictionaryKey(dictionary, "DecodeParms");
  dictionary = settingDictionaryKey(dictionary, "Length", std::to_string(encrypted.size()));
  state.table[number] = serializeObject(number, appearance->generation, dictionary, ByteView(encrypted));
  return true;
}

std::optional<std::int64_t> makeFieldAppearance(SaveState& state, ByteView dictionary, std::int64_t id,
                                                const QString& value, std::optional<std::int64_t> parent) {
  std::optional<QString> da = state.graph.textValue("DA", id);
  if (!da)
    if (const auto raw = objects::dictionaryValue("DA", dictionary)) da = objects::textStringValue(*raw);
  const auto parentObject = parent ? state.graph.object(*parent) : std::nullopt;
  const Bytes parentDictionary = parentObject && parentObject->dictionary ? *parentObject->dictionary : Bytes{};
  if (!da && parent) da = state.graph.textValue("DA", *parent);
  const auto parsed = forms::DocumentFont::parseDefaultAppearance(da.value_or(QString()));

  const auto rect = rectValue("Rect", dictionary);
  if (!rect) return std::nullopt;
  int rotation = 0;
  if (const auto mk = dictionaryUnder(state.graph, dictionary, "MK"))
    rotation = static_cast<int>(objects::integerValue("R", *mk).value_or(0) % 360);

  NewAppearanceRequest request;
  request.text = value;
  // Font names go out as UTF-8 bytes, escaped where a name needs it.
  const std::string fontName = parsed.name ? parsed.name->toStdString() : std::string("Helvetica");
  request.style.fontResource = pdfFontName(fontName);
  request.style.size = std::max(1.0, parsed.size.value_or(12));
  request.style.colour = parsed.red ? std::array<double, 3>{*parsed.red, *parsed.green, *parsed.blue}
                                    : std::array<double, 3>{0, 0, 0};
  const auto ownQuadding = objects::integerValue("Q", dictionary);
  const std::int64_t quadding = ownQuadding ? *ownQuadding : objects::integerValue("Q", parentDictionary).value_or(0);
  // Only 0, 1 and 2 name an alignment; any other number is taken as no /Q at all.
  request.style.alignment = quadding >= 0 && quadding <= 2 ? static_cast<int>(quadding) : 0;
  request.style.combCells = combCells(dictionary, parentDictionary);
  request.baseFont = standardBaseFont(fontName);
  request.measureFont = request.baseFont;
  request.frame = appearanceFrame(rect->width, rect->height, rotation);

  const std::int64_t font = state.take();
  const std::int64_t stream = state.take();
  if (!addTextAppearance(state, request, font, stream)) return std::nullopt;
  return stream;
}

namespace {

// A field without a rectangle of its own shows its value through its widgets (kids without a /T): each
// gets an appearance of the value. False when the field has no such widget or one of them got none.
bool writeWidgetAppearances(SaveState& state, const FormFieldTree& tree, const objects::PDFObject& field,
                            const QString& value) {
  const auto kids = objects::dictionaryValue("Kids", *field.dictionary);
  if (!kids) return false;
  bool any = false;
  for (std::int64_t id : objects::referenceIDs(*kids)) {
    const auto widget = state.graph.object(id);
    if (!widget || widget->stream || !widget->dictionary || objects::dictionaryValue("T", *widget->dictionary)) continue;
    Bytes dictionary = writableDictionary(state.graph, *widget);
    std::optional<std::string> reference;
    const auto existing = normalAppearanceNumber(dictionary);
    // A comb field's value is laid out cell by cell, which an edit of one string cannot do.
    const bool comb = combCells(dictionary, *field.dictionary) > 0;
    if (existing && !comb && rewriteAppearanceInPlace(state, tree, *existing, value))
      reference = std::to_string(*existing) + " " + std::to_string(state.graph.object(*existing)->generation) + " R";
    else if (const auto made = makeFieldAppearance(state, dictionary, id, value, field.id))
      reference = std::to_string(*made) + " 0 R";
    if (!reference) return false;
    state.put(*widget, settingDictionaryKey(dictionary, "AP", "<< /N " + *reference + " >>"));
    any = true;
  }
  return any;
}

}  // namespace

// Whether a text field's value is read back from what its appearance shows. A password field shows its value
// masked, and choice fields show their options, whoever drew them.
bool showsReadableText(objects::PDFGraph& graph, std::int64_t id) {
  return inheritedFieldType(graph, id) == "Tx" && (inheritedFieldFlags(graph, id) & kPasswordFlag) == 0;
}

bool appearanceShowsValue(objects::PDFGraph& graph, ByteView fieldDictionary, const QString& value) {
  const auto number = normalAppearanceNumber(fieldDictionary);
  const auto appearance = number ? graph.object(*number) : std::nullopt;
  if (!appearance || !appearance->dictionary || !appearance->stream) return false;
  const auto shown = shownText(graph, *appearance->dictionary, *appearance->stream);
  return shown && showsSameText(*shown, value);
}

bool showsTextValue(objects::PDFGraph& graph, std::int64_t id, const QString& value) {
  // A save is given every value the document holds, nearly all as the file has them: those are told apart
  // reading the field where it stands, before anything is copied.
  const objects::PDFObject* stored = graph.objectInPlace(id);
  if (!stored || stored->stream || !stored->dictionary) return false;
  const bool hasAppearance = objects::dictionaryValueInPlace("AP", *stored->dictionary).has_value();
  if (!hasAppearance || graph.textValue("V", id) != value) return false;
  // The stream may have been made by a road that lost letters (a font without them): such a value is
  // written again, as any value its field does not show.
  const Bytes dictionary = *stored->dictionary;
  return !showsReadableText(graph, id) || appearanceShowsValue(graph, dictionary, value);
}

namespace {

// Whether a field this save left as the file has it shows its value: its own appearance, else every widget
// of it (kids without a /T) has one that does. Where the value cannot be read back (choices, passwords),
// an appearance is enough.
bool storedFieldShowsValue(objects::PDFGraph& graph, std::int64_t id) {
  const bool choice = !showsReadableText(graph, id);
  const auto field = graph.object(id);
  if (!field || field->stream || !field->dictionary) return true;
  const auto value = graph.textValue("V", id);
  if (!value) {
    // A choice value may be an array of options; a field without a value has nothing to show.
    if (!choice || !objects::dictionaryValueInPlace("V", *field->dictionary)) return true;
  } else if (value->isEmpty()) {
    return true;
  }
  const auto shows = [&](ByteView dictionary) {
    if (choice) return normalAppearanceNumber(dictionary).has_value();
    return appearanceShowsValue(graph, dictionary, *value);
  };
  if (objects::dictionaryValueInPlace("AP", *field->dictionary)) return shows(*field->dictionary);
  const auto kids = objects::dictionaryValue("Kids", *field->dictionary);
  if (!kids) return false;
  bool any = false;
  for (std::int64_t kid : objects::referenceIDs(*kids)) {
    const auto widget = graph.object(kid);
    if (!widget || widget->stream || !widget->dictionary || objects::dictionaryValue("T", *widget->dictionary)) continue;
    if (!shows(*widget->dictionary)) return false;
    any = true;
  }
  return any;
}

}  // namespace

bool everyValuedFieldShowsValue(SaveState& state, const FormFieldTree& tree) {
  for (const auto& [name, id] : tree.tables()->byName) {
    // What this save wrote has its appearance: a field it could not give one asks for appearances anyway.
    if (state.table.contains(id)) continue;
    const std::string type = inheritedFieldType(state.graph, id);
    if (type != "Tx" && type != "Ch") continue;
    if (!storedFieldShowsValue(state.graph, id)) return false;
  }
  return true;
}

bool writeTextValue(SaveState& state, const FormFieldTree& tree, std::int64_t id, const QString& value) {
  if (showsTextValue(state.graph, id, value)) return true;
  const auto field = state.graph.object(id);
  if (!field || field->stream || !field->dictionary) return false;

  Bytes dictionary = writableDictionary(state.graph, *field);
  const std::string valueToken = state.graph.encodedString(pdfTextBytes(value), id, field->generation);

  std::optional<std::string> appearanceReference;
  const auto existing = normalAppearanceNumber(dictionary);
  if (existing && combCells(dictionary, {}) == 0 && rewriteAppearanceInPlace(state, tree, *existing, value)) {
    const auto generation = state.graph.object(*existing)->generation;
    appearanceReference = std::to_string(*existing) + " " + std::to_string(generation) + " R";
  } else if (const auto made = makeFieldAppearance(state, dictionary, id, value)) {
    appearanceReference = std::to_string(*made) + " 0 R";
  }

  dictionary = settingDictionaryKey(dictionary, "V", valueToken);
  if (appearanceReference)
    dictionary = settingDictionaryKey(dictionary, "AP", "<< /N " + *appearanceReference + " >>");
  else if (!writeWidgetAppearances(state, tree, *field, value))
    state.needsAppearances = true;
  state.put(*field, std::move(dictionary));
  return false;
}

}  // namespace document
