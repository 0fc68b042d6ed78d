/*
 * Turns each name into a group number followed by the numbers read from it, so that comparing keys
 * settles the order.
 */
#include "forms/FieldOrder.h"

#include <array>
#include <cstdint>

#include <QList>

#include "forms/LetterBoxes.h"

namespace forms {
namespace {

using Key = std::array<std::int64_t, 3>;

// Student number 12 gives {0, 12, 0}, which sorts before a letter box's {1, ...}.
Key orderKey(const QString& name) {
  if (const auto n = studentNumber(name)) return {0, *n, 0};
  if (const auto box = parseLetterBoxName(name)) return {1, box->first, box->second};
  return {2, 0, 0};
}

}  // namespace

FieldOrderKey fieldOrderKey(const QString& name) {
  return {orderKey(name), name.normalized(QString::NormalizationForm_C).toUcs4()};
}

bool fieldNameOrder(const QString& a, const QString& b) { return fieldOrderKey(a) < fieldOrderKey(b); }

bool fieldOrder(const FormFieldItem& a, const FormFieldItem& b) { return fieldNameOrder(a.name, b.name); }

}  // namespace forms
