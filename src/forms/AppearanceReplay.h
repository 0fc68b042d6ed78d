#pragma once
// Replays the text operators of an appearance stream into positioned runs of text: the font resource and
// size in force, the fill colour, the rectangular clip and one advance per character. Not a renderer: paths,
// images, XObjects and every other operator are read and ignored.
//
// Coordinates are those of the stream (its /BBox space, before /Matrix). Strings are decoded once, in the
// encoding of the font that shows them (its /ToUnicode, else its /Encoding); a font the tables do not know
// reads as WinAnsi, and a string that starts FE FF as UTF-16BE. A text matrix that scales ("12 0 0 12 x y
// Tm" with "/F 1 Tf") scales the replayed size. Pure (apart from the font lookups of the fallback width);
// any thread.

#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QString>

#include "forms/AppearanceTokens.h"
#include "platform/core/Bytes.h"
#include "platform/gfx/Rect.h"

namespace forms::AppearanceReplay {

struct Run {
  QString text;
  QString fontName;  // the font's key in the stream's /Resources /Font
  double fontSize = 0;
  gfx::Point origin;
  double red = 0, green = 0, blue = 0;
  std::optional<gfx::Rect> clip;
  std::vector<double> advances;  // one per character (grapheme cluster) of text

  friend bool operator==(const Run&, const Run&) = default;
};

// What the replay knows of one font of the stream's resources.
struct ReplayFont {
  int first = 0;               // /FirstChar
  std::vector<double> widths;  // /Widths, thousandths of text space; empty: measured with a drawing font
  bool twoByte = false;        // a composite font: codes are two bytes
  // Characters of single-byte codes; empty entries fall back to WinAnsi.
  std::array<std::u32string, 256> byteCharacters{};
  std::unordered_map<std::uint32_t, std::u32string> twoByteCharacters;  // from /ToUnicode
};
using FontTables = std::map<QString, ReplayFont>;

// Measures characters with the tables, and fonts without a table with the drawing fonts of their name.
std::vector<Run> replay(core::ByteView source, const FontTables& fonts);
// Every character is 0 wide: advances hold only character and word spacing.
std::vector<Run> replayContent(core::ByteView source);
// Where the first run of replayContent starts; nothing when it gives none. Reads the stream only that far.
std::optional<gfx::Point> firstRunOrigin(core::ByteView source);

// Width of one character shown with a font that has no width table: its drawing font's advances, else the
// first candidate font's, else half the size.
double fallbackCharacterWidth(const QString& character, const QString& fontName, double fontSize);

}  // namespace forms::AppearanceReplay
