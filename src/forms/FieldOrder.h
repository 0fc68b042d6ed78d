#pragma once
// The order fields are listed in: student name fields by student number, then letter boxes by student and
// box, then every other field; equal keys by name (canonically composed, by Unicode scalar values).

#include <algorithm>
#include <array>
#include <cstdint>

#include <QList>

#include "forms/FormFieldItem.h"

namespace forms {

// True when a comes strictly before b.
bool fieldOrder(const FormFieldItem& a, const FormFieldItem& b);
bool fieldNameOrder(const QString& a, const QString& b);

// The same order as a value, for sorting many names: keys compare as the names do.
struct FieldOrderKey {
  std::array<std::int64_t, 3> kind;
  QList<uint> scalars;  // the canonically composed name
  friend bool operator<(const FieldOrderKey& a, const FieldOrderKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return std::lexicographical_compare(a.scalars.begin(), a.scalars.end(), b.scalars.begin(), b.scalars.end());
  }
};
FieldOrderKey fieldOrderKey(const QString& name);

}  // namespace forms
