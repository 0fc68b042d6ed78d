#pragma once
// What the inspector's Form text controls offer and show: the fonts a filled name can be set in, and how
// the size slider's position becomes the stored size and its label.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QString>

namespace app {

// The fonts offered for filled names, in the order the picker lists them.
inline constexpr std::array<const char*, 10> kFormTextFontNames = {
    "Helvetica", "Arial",         "Andika",          "Noteworthy", "Marker Felt",
    "Chalkboard SE", "Comic Sans MS", "Times New Roman", "Courier",  "Georgia"};

// The names of kFormTextFontNames that `fontExists` finds, in that order; "Helvetica" always.
std::vector<QString> offeredFontNames(const std::function<bool(const std::string&)>& fontExists);
// The same for the fonts of this computer (looked up once per process).
const std::vector<QString>& offeredFontNames();

// The size slider runs over 0 to 48 points.
inline constexpr double kMaximumFormTextSize = 48;
// The size stored for a slider position: below 7 points the size is fitted to each field (0).
double storedFontSize(double sliderValue);
// "Auto" for a fitted size, else the whole points ("12 pt" for 12.6).
QString fontSizeLabel(double fontSize);

}  // namespace app
