#pragma once
// What a save would learn about an original's form, learnt before the first save: the field tree and the
// names whose fields already show the document's values. Opening a large form reads its values anyway, so
// the first save after it then reads only the fields whose values changed since, as every later save does.

#include <QString>

#include <map>
#include <string_view>

#include "document/FormSaveMemo.h"

namespace document {

// Adds to the memo of `memo.original()` what a save of these values would learn, read with `password`.
// Writes nothing. An original the writer cannot read teaches nothing (the save then reports why); names
// outside the form's field tree are left to the save.
void learnHeldValues(FormSaveMemo& memo, const std::map<QString, QString>& values, std::string_view password);

}  // namespace document
