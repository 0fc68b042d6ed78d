#pragma once
// New appearances set their text in one of the standard fonts with WinAnsiEncoding, so that every reader
// shows the same glyphs; a /DA font resource ("Helv", "TiRo", "F1") picks which one.

#include <QString>

#include <string>

#include "platform/core/Bytes.h"

namespace document {

// The standard font a resource name stands for: the name itself when it is one of the standard names,
// the usual form abbreviations (Helv, HeBo, TiRo, TiBo, TiIt, Cour, CoBo …) and common aliases, else
// Helvetica. Symbol and ZapfDingbats cannot show text and also give Helvetica.
std::string standardBaseFont(std::string_view resourceName);

}  // namespace document
