#pragma once
// A new appearance stream showing one line of text, with its font, put into the update: in a standard
// font with WinAnsiEncoding when the text has WinAnsi codes, else in an embedded subset of a font that has
// its characters. Shared by filled fields and new text boxes.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "document/AppearanceStreams.h"
#include "objects/PDFGraph.h"

namespace document {

struct NewAppearanceRequest {
  QString text;
  LineStyle style;          // style.fontResource names the font in the stream's resources
  std::string baseFont;     // the /BaseFont of a standard-font appearance, as a PDF name
  std::string measureFont;  // the standard font whose widths place the text
  AppearanceFrame frame;
};

// The numbers `font` and `stream` are the caller's, taken in the order the update numbers its objects; an
// embedded font that needs more objects takes them from `next`. The stream's bytes are encrypted for its
// number in an encrypted file (throws OriginalFormSaveError::unsupportedEncryption when that fails).
// False when no appearance could be made; nothing is then added.
bool addTextAppearance(objects::PDFGraph& graph, NewObjectTable& table, const NewAppearanceRequest& request,
                       std::int64_t font, std::int64_t stream, std::int64_t& next);

}  // namespace document
