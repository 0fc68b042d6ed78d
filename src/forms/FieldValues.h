#pragma once
// Field values by field name.

#include <map>

#include <QString>

namespace forms {

using FieldValues = std::map<QString, QString>;

}  // namespace forms
