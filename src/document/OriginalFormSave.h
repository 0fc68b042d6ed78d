#pragma once
// The first way a document is saved: the user's original bytes stay exactly as they are, and one
// incremental update carries the filled field values and the text boxes added since opening. Runs on a
// background thread with value copies only.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/FormSaveMemo.h"
#include "objects/OriginalFormSaveError.h"
#include "platform/core/Bytes.h"

namespace document {

using objects::OriginalFormSaveError;

namespace OriginalFormSave {

// A text box (FreeText annotation) to add.
struct FreeText {
  int pageIndex = 0;  // from 0
  // The page's object number in the original, where the caller knows it: the page is then found without
  // walking the page tree. Used only when the original's tree holds that object as a page.
  std::optional<std::int64_t> pageObject;
  double x = 0, y = 0, width = 0, height = 0;  // page space
  QString contents;
  QString fontName;
  double fontSize = 0;
  double red = 0, green = 0, blue = 0;
  int quadding = 0;  // 0 left, 1 centre, 2 right

  // "page|x|y|width|contents" of the standardised bounds rounded to integers, halves away from zero; the
  // height plays no part. Coordinates that are not finite or do not fit an integer are written "nan".
  QString identity() const;
  bool operator==(const FreeText&) const = default;
};

// The template followed by one update, or the template unchanged when there is nothing to write. An
// encrypted template is opened with `password` (the user's or the owner's; none is needed when the empty
// one opens it) and the update is encrypted the same way. Throws OriginalFormSaveError (fieldsNotFound, or
// what the object layer reports), or UpdateFormatError when the file's cross-reference format cannot hold
// the update's offsets; nothing is then returned. A memo of these very bytes (its original) is read and
// added to; one of other bytes is not used. The bytes are the same with or without it.
core::Bytes save(const core::Bytes& templateBytes, const std::map<QString, QString>& values,
                 const std::vector<FreeText>& freeTexts, std::string_view password = {},
                 FormSaveMemo* memo = nullptr);

// What save() writes after the template: the update alone, empty when there is nothing to write. The
// template is not copied, so a save writes it to disk as it is held and this after it.
core::Bytes update(const core::Bytes& templateBytes, const std::map<QString, QString>& values,
                   const std::vector<FreeText>& freeTexts, std::string_view password = {},
                   FormSaveMemo* memo = nullptr);

}  // namespace OriginalFormSave
}  // namespace document
