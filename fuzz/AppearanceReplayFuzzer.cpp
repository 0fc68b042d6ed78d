// Feeds appearance stream bytes to the content tokenizer and both replays: the bare one every text-box
// reading uses, and the measured one with a width table and a custom encoding, as a widget's fonts give.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "forms/AppearanceReplay.h"
#include "forms/AppearanceTokens.h"
#include "forms/FieldDictionaryAppearance.h"

namespace {

const forms::AppearanceReplay::FontTables& fonts() {
  static const forms::AppearanceReplay::FontTables tables = [] {
    forms::AppearanceReplay::ReplayFont simple;
    simple.first = 32;
    for (int i = 0; i < 96; ++i) simple.widths.push_back(250 + 5 * i);
    simple.byteCharacters[1] = U"\u0141";
    simple.byteCharacters[2] = U"ff";
    forms::AppearanceReplay::ReplayFont composite;
    composite.twoByte = true;
    composite.widths = {500};
    composite.twoByteCharacters[3] = U"\u017b";
    // Every name a fuzzed stream is likely to pick is in the table, so no font lookups slow the run.
    forms::AppearanceReplay::FontTables t;
    for (const char* name : {"F", "F1", "Helv", "A", "B", "T", ""}) t[name] = simple;
    t["C"] = composite;
    return t;
  }();
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const core::ByteView source(data, size);
  forms::AppearanceReplay::tokenize(source);
  const auto runs = forms::AppearanceReplay::replayContent(source);
  forms::DocumentFont::firstRunOrigin(source, gfx::Affine{0, 1, -1, 0, 5, 5}, gfx::Rect{0, 0, 100, 20});
  // The first-run scan reads no tokens of its own: it must start where the whole replay does, to the bit.
  const auto origin = forms::AppearanceReplay::firstRunOrigin(source);
  if (origin.has_value() != !runs.empty()) __builtin_trap();
  if (origin && (std::memcmp(&origin->x, &runs.front().origin.x, sizeof(double)) != 0 ||
                 std::memcmp(&origin->y, &runs.front().origin.y, sizeof(double)) != 0))
    __builtin_trap();
  // Runs naming a font outside the table would be measured with system fonts: keep to the table.
  for (const auto& run : runs)
    if (!fonts().count(run.fontName)) return 0;
  forms::AppearanceReplay::replay(source, fonts());
  return 0;
}
