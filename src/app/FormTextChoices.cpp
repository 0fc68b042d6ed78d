#include "app/FormTextChoices.h"

#include <cmath>

#include "platform/text/FontService.h"

namespace app {

std::vector<QString> offeredFontNames(const std::function<bool(const std::string&)>& fontExists) {
  std::vector<QString> names;
  for (const char* name : kFormTextFontNames)
    if (std::string_view(name) == "Helvetica" || fontExists(name)) names.push_back(QString::fromLatin1(name));
  return names;
}

const std::vector<QString>& offeredFontNames() {
  static const std::vector<QString> names = offeredFontNames(
      [](const std::string& name) { return text::FontService::fontNamed(name, 12).has_value(); });
  return names;
}

double storedFontSize(double sliderValue) { return sliderValue < 7 ? 0 : sliderValue; }

QString fontSizeLabel(double fontSize) {
  // A size read from a file can be anything; one that is no number of points shows as fitted.
  if (fontSize == 0 || !std::isfinite(fontSize) || std::abs(fontSize) > 1e6) return QStringLiteral("Auto");
  return QStringLiteral("%1 pt").arg(static_cast<long long>(std::trunc(fontSize)));
}

}  // namespace app
