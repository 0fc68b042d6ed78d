/*
 * Reads and sets the flag by going from the catalogue to its /AcroForm. Setting it puts one whole
 * object into the update's table, the form or the catalogue, under its existing number and
 * generation, so references to it still hold. Without a catalogue dictionary nothing is written
 * and the flag reads as false.
 */
#include "document/NeedAppearances.h"

#include "document/DictionaryEdits.h"
#include "document/ResolvedValues.h"
#include "objects/Dictionary.h"
#include "objects/Syntax.h"

namespace document {

Bytes writableDictionary(const objects::PDFGraph& graph, const objects::PDFObject& object) {
  if (object.plaintextStrings) return graph.encryptStrings(*object.dictionary, object.id, object.generation);
  return *object.dictionary;
}

void setNeedAppearances(objects::PDFGraph& graph, NewObjectTable& table, bool on) {
  const char* flag = on ? "true" : "false";
  const auto catalogue = graph.object(graph.root());
  if (!catalogue || !catalogue->dictionary) return;
  const Bytes catalogueDictionary = writableDictionary(graph, *catalogue);

  if (const auto formID = objects::referenceValue("AcroForm", catalogueDictionary)) {
    // A reference that leads to no dictionary falls through: its text, such as "7 0 R", does not
    // start with "<<", so a new form dictionary takes its place below.
    if (const auto form = graph.object(*formID); form && form->dictionary) {
      const Bytes edited = settingDictionaryKey(writableDictionary(graph, *form), "NeedAppearances", flag);
      table[*formID] = serializeObject(*formID, form->generation, edited);
      return;
    }
  }
  const auto inlineForm = objects::dictionaryValue("AcroForm", catalogueDictionary);
  const auto start = inlineForm ? objects::skipWhitespaceAndComments(*inlineForm, 0) : 0;
  // Both characters are compared because a single "<" opens a hex string; the size check keeps
  // start + 1 in range.
  const bool isInline = inlineForm && start + 1 < static_cast<std::int64_t>(inlineForm->size()) &&
                        (*inlineForm)[start] == '<' && (*inlineForm)[start + 1] == '<';
  const Bytes form = isInline ? settingDictionaryKey(*inlineForm, "NeedAppearances", flag)
                              : core::bytesOf(std::string("<< /NeedAppearances ") + flag + " >>");
  const Bytes edited = settingDictionaryKey(catalogueDictionary, "AcroForm", objects::latin1View(form));
  table[graph.root()] = serializeObject(graph.root(), catalogue->generation, edited);
}

bool formNeedsAppearances(objects::PDFGraph& graph) {
  const auto catalogue = graph.object(graph.root());
  if (!catalogue || !catalogue->dictionary) return false;
  const auto form = dictionaryUnder(graph, *catalogue->dictionary, "AcroForm");
  const auto flag = form ? objects::dictionaryValueInPlace("NeedAppearances", *form) : std::nullopt;
  // A missing form or flag counts as false, like any value other than the word true.
  return flag && objects::trimmedText(objects::latin1View(*flag)) == "true";
}

}  // namespace document
