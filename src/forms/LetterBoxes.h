#pragma once
// The class-names worksheet's two field-name patterns: "Student <n>" holds a student's whole name, and
// "S<n>L<m>" is letter box m of student n, one character each.

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include <QString>

#include "forms/FieldValues.h"

namespace forms {

// Boxes 1 to this number receive characters.
inline constexpr int kLetterBoxesPerStudent = 24;

// n for "Student <n>" (exactly one space, n a whole decimal integer that fits 64 bits), else nothing.
std::optional<std::int64_t> studentNumber(const QString& fieldName);

// (n, m) for "S<n>L<m>", split at the first "L", both whole decimal integers; else nothing.
std::optional<std::pair<std::int64_t, std::int64_t>> parseLetterBoxName(const QString& fieldName);

// The field's own value plus, for a student name field, one character (grapheme cluster) of the value for
// each of the student's letter boxes 1 to 24 that exists; "" for boxes past the value's end.
FieldValues expandLetterBoxes(const QString& fieldName, const QString& value, const std::set<QString>& existingFieldNames);

}  // namespace forms
