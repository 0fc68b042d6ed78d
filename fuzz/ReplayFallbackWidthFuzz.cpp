// The fuzz build's width for characters of fonts without a width table: half the size, as the replay
// measures a font it cannot find. The fuzzer names only fonts that have tables, so this is rarely reached.
#include "forms/AppearanceReplay.h"
#include "platform/text/Unicode.h"

namespace forms::AppearanceReplay {

double fallbackCharacterWidth(const QString& character, const QString&, double fontSize) {
  return double(text::graphemeCount(character)) * fontSize * 0.5;
}

}  // namespace forms::AppearanceReplay
