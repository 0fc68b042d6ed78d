#pragma once
// The order fields are listed in: student name fields by student number, then letter boxes by student and
// box, then every other field; equal keys by name (canonically composed, by Unicode scalar values).

#include "forms/FormFieldItem.h"

namespace forms {

// True when a comes strictly before b.
bool fieldOrder(const FormFieldItem& a, const FormFieldItem& b);
bool fieldNameOrder(const QString& a, const QString& b);

}  // namespace forms
