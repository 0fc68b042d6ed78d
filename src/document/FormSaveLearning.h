#pragma once
// What a save would learn about an original's form, learnt before the first save: the field tree and the
// names whose fields already show the document's values. Opening a large form reads its values anyway, so
// the first save after it then reads only the fields whose values changed since, as every later save does.

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "document/FormSaveMemo.h"

namespace document {

// Adds to the memo of `memo.original()` what a save of these values would learn, read with `password`.
// Writes nothing. An original the writer cannot read teaches nothing (the save then reports why); names
// outside the form's field tree are left to the save.
void learnHeldValues(FormSaveMemo& memo, const std::map<QString, QString>& values, std::string_view password);

// The same on a thread of its own, so that opening a large form does not wait for it; the memo's saves wait
// until it ends. Call before the memo is handed to any other thread.
void learnHeldValuesInBackground(const std::shared_ptr<FormSaveMemo>& memo, std::map<QString, QString> values,
                                 std::string password);

}  // namespace document
