#include "document/NeedAppearances.h"

#include "document/DictionaryEdits.h"
#include "objects/Dictionary.h"

namespace document {

Bytes writableDictionary(const objects::PDFGraph& graph, const objects::PDFObject& object) {
  if (object.plaintextStrings) return graph.encryptStrings(*object.dictionary, object.id, object.generation);
  return *object.dictionary;
}

void setNeedAppearances(objects::PDFGraph& graph, NewObjectTable& table) {
  const auto catalogue = graph.object(graph.root());
  if (!catalogue || !catalogue->dictionary) return;
  const Bytes catalogueDictionary = writableDictionary(graph, *catalogue);

  if (const auto formID = objects::referenceValue("AcroForm", catalogueDictionary)) {
    if (const auto form = graph.object(*formID); form && form->dictionary) {
      const Bytes edited = settingDictionaryKey(writableDictionary(graph, *form), "NeedAppearances", "true");
      table[*formID] = serializeObject(*formID, form->generation, edited);
      return;
    }
  }
  const auto inlineForm = objects::dictionaryValue("AcroForm", catalogueDictionary);
  const auto start = inlineForm ? objects::skipWhitespaceAndComments(*inlineForm, 0) : 0;
  const bool isInline = inlineForm && start + 1 < static_cast<std::int64_t>(inlineForm->size()) &&
                        (*inlineForm)[start] == '<' && (*inlineForm)[start + 1] == '<';
  const Bytes form = isInline ? settingDictionaryKey(*inlineForm, "NeedAppearances", "true")
                              : core::bytesOf("<< /NeedAppearances true >>");
  const Bytes edited = settingDictionaryKey(catalogueDictionary, "AcroForm", objects::latin1View(form));
  table[graph.root()] = serializeObject(graph.root(), catalogue->generation, edited);
}

}  // namespace document
