#pragma once
// Field values by field name.

#include <map>
#include <optional>

#include <QString>

class QJsonValue;

namespace forms {

using FieldValues = std::map<QString, QString>;

// A JSON object of string members; nothing when it is not an object or any member is not a string.
std::optional<FieldValues> fieldValuesFromJson(const QJsonValue& value);

}  // namespace forms
