#include "forms/DefaultAppearance.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include <QHash>

#include "platform/pdf/DefaultAppearance.h"

namespace forms::DocumentFont {
namespace {

Appearance parsed(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  const pdf::DefaultAppearanceReading reading =
      pdf::readDefaultAppearance(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  Appearance result;
  if (reading.fontResource) {
    result.name = QString::fromStdString(*reading.fontResource);
    if (reading.fontSize > 0)
      result.size = reading.fontSize;
    else
      result.explicitAutoSize = true;
  }
  if (reading.fill) {
    result.red = (*reading.fill)[0];
    result.green = (*reading.fill)[1];
    result.blue = (*reading.fill)[2];
  }
  return result;
}

struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(QStringView text) const noexcept { return qHash(text); }
};

// A form repeats a handful of /DA strings over thousands of widgets, so each thread keeps the readings of
// the short strings it has seen; the set is emptied when it grows past a form's worth.
constexpr qsizetype kLongestRemembered = 256;
constexpr std::size_t kMostRemembered = 256;

}  // namespace

Appearance parseDefaultAppearance(QStringView text) {
  if (text.size() > kLongestRemembered) return parsed(text);
  thread_local std::unordered_map<QString, Appearance, ViewHash, std::equal_to<>> remembered;
  if (const auto found = remembered.find(text); found != remembered.end()) return found->second;
  if (remembered.size() >= kMostRemembered) remembered.clear();
  return remembered.emplace(text.toString(), parsed(text)).first->second;
}

}  // namespace forms::DocumentFont
