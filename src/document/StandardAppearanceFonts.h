#pragma once
// New appearances set their text in one of the standard fonts with WinAnsiEncoding, so that every reader
// shows the same glyphs; a /DA font resource ("Helv", "TiRo", "F1") picks which one.

#include <QString>

#include <string>

#include "platform/core/Bytes.h"

namespace document {

// The standard font a resource name stands for: the name itself when it is one of the standard names,
// the form abbreviations the screen goes by too (text::standardFontAliases: Helv, HeIt, TiRo, Times …), a few
// more the writer accepts (HeOb, Arial …), else Helvetica. Symbol and ZapfDingbats cannot show text and also give Helvetica.
std::string standardBaseFont(std::string_view resourceName);

}  // namespace document
