#pragma once
// The writer's own reading of a field's /DA string ("/Helv 12 Tf 0 g"): a pure function over the text,
// free of any font lookup, since the writer runs on a background thread. It stands in for the form
// layer's reader of default appearances and reads only what a new appearance needs.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace document {

struct WriterDefaultAppearance {
  std::optional<std::string> fontName;           // the last Tf's font, without "/"
  std::optional<double> size;                    // the last Tf's size, only when greater than 0
  std::optional<std::array<double, 3>> colour;   // the last rg, else the last g on all three components
};

WriterDefaultAppearance readDefaultAppearance(std::string_view text);

}  // namespace document
