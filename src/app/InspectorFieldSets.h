#pragma once
// How the inspector sorts the document's fields: class names ("Student <n>", listed and filled into their
// letter boxes), letter boxes ("S<n>L<m>", counted but never listed) and every other field; and the values
// one committed field fills.

#include <vector>

#include "forms/FieldValues.h"
#include "forms/FormFieldItem.h"

namespace app {

// "Student " followed by a whole decimal integer, a sign allowed ("Student 07" is class name 7).
bool isClassNameItem(const forms::FormFieldItem& item);
// "S<n>L<m>" with both whole decimal integers.
bool isLetterBoxItem(const forms::FormFieldItem& item);

// Positions in the field list, in its order.
struct InspectorFieldSets {
  std::vector<int> classNameIndices;
  std::vector<int> otherFieldIndices;  // neither a class name nor a letter box
  int letterBoxCount = 0;
};
InspectorFieldSets inspectorFieldSets(const std::vector<forms::FormFieldItem>& fields);

// The item's name with its value and, for a class name, each of its letter boxes among `fields` with one
// character of the value ("" past its end).
forms::FieldValues filledValues(const forms::FormFieldItem& item, const std::vector<forms::FormFieldItem>& fields);

}  // namespace app
