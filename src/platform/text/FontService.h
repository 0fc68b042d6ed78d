#pragma once
// Fonts by name, the system font, fonts registered for this process, and fonts read from files or bytes.
// Every function may be called from any thread; the service's state is behind one lock.
// Floor text of the platform layer: uses core, mupdf and gfx only; pdf and ui build on it.
//
// Lookup by name accepts exact PostScript or full names only, in this order: fonts registered by this
// process, the URW stand-ins for the standard 14 names, then installed fonts (where a family name counts
// too). Anything else, including names the system would substitute, resolves to nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/text/Font.h"

namespace text {

class FontService {
 public:
  static std::optional<Font> fontNamed(const std::string& name, double pointSize);
  // The PostScript name fontNamed resolves for an installed family and style; nothing when none has both.
  static std::optional<std::string> postScriptNameOf(const std::string& family, const std::string& style);
  // A fixed sans face (DejaVu Sans), the same on every machine.
  static Font systemFont(double pointSize);
  // A font with a glyph for the character: the system font when it has one, else an installed face that
  // does; nothing when no font has it.
  static std::optional<Font> fallbackFont(char32_t character, double pointSize);

  // Makes every face of the font file (or bytes) findable by its PostScript name and full name, for this
  // process only: the system's font configuration and font folders are left alone. False when nothing in
  // it can be read as a font.
  static bool registerFontFile(const std::string& path);
  static bool registerFontData(core::ByteView bytes);

  // The faces a font file holds, in order (several for a collection); empty when it is not a font.
  static std::vector<FaceNames> facesInFile(const std::string& path);
  // A font made directly from face `index` of a file or of bytes, whether registered or not.
  static std::optional<Font> fontFromFile(const std::string& path, double pointSize, int index = 0);
  static std::optional<Font> fontFromData(core::ByteView bytes, double pointSize, int index = 0);
};

}  // namespace text
