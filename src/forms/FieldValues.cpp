/*
 * Copies a JSON object into a sorted map, giving up entirely at the first member that is not a
 * string.
 */
#include "forms/FieldValues.h"

#include <QJsonObject>
#include <QJsonValue>

namespace forms {

// An empty object gives an empty map, not nothing.
std::optional<FieldValues> fieldValuesFromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  FieldValues values;
  for (auto member = object.begin(); member != object.end(); ++member) {
    if (!member.value().isString()) return std::nullopt;
    values.emplace(member.key(), member.value().toString());
  }
  return values;
}

}  // namespace forms
