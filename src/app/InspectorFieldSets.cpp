/*
 * Sorts form fields by what their names parse as, and works out which values one committed field
 * writes. Sorting and filling share the same class name test, so they agree on which fields have
 * letter boxes. Nothing is kept between calls.
 */
#include "app/InspectorFieldSets.h"

#include <set>

#include "forms/LetterBoxes.h"

namespace app {

bool isClassNameItem(const forms::FormFieldItem& item) { return forms::studentNumber(item.name).has_value(); }

bool isLetterBoxItem(const forms::FormFieldItem& item) { return forms::parseLetterBoxName(item.name).has_value(); }

InspectorFieldSets inspectorFieldSets(const std::vector<forms::FormFieldItem>& fields) {
  InspectorFieldSets sets;
  for (int index = 0; index < int(fields.size()); ++index) {
    const forms::FormFieldItem& item = fields[std::size_t(index)];
    // Fields "Student 1", "S1L1" and "Date" give class name index 0, a letter box count of 1 and
    // other index 2.
    if (isClassNameItem(item)) {
      sets.classNameIndices.push_back(index);
    } else if (isLetterBoxItem(item)) {
      ++sets.letterBoxCount;
    } else {
      sets.otherFieldIndices.push_back(index);
    }
  }
  return sets;
}

forms::FieldValues filledValues(const forms::FormFieldItem& item, const std::vector<forms::FormFieldItem>& fields) {
  if (!isClassNameItem(item)) return {{item.name, item.value}};
  std::set<QString> names;
  for (const forms::FormFieldItem& field : fields) names.insert(field.name);
  return forms::expandLetterBoxes(item.name, item.value, names);
}

}  // namespace app
