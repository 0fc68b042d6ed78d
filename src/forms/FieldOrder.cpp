#include "forms/FieldOrder.h"

#include <array>
#include <cstdint>

#include <QList>

#include "forms/LetterBoxes.h"

namespace forms {
namespace {

using Key = std::array<std::int64_t, 3>;

Key orderKey(const QString& name) {
  if (const auto n = studentNumber(name)) return {0, *n, 0};
  if (const auto box = parseLetterBoxName(name)) return {1, box->first, box->second};
  return {2, 0, 0};
}

}  // namespace

bool fieldNameOrder(const QString& a, const QString& b) {
  const Key ka = orderKey(a);
  const Key kb = orderKey(b);
  if (ka != kb) return ka < kb;
  const QList<uint> sa = a.normalized(QString::NormalizationForm_C).toUcs4();
  const QList<uint> sb = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end());
}

bool fieldOrder(const FormFieldItem& a, const FormFieldItem& b) { return fieldNameOrder(a.name, b.name); }

}  // namespace forms
