#include "forms/DefaultAppearance.h"

#include <functional>
#include <unordered_map>

#include <QHash>
#include <QRegularExpression>

namespace forms::DocumentFont {
namespace {

// QRegularExpression, not std::regex: the latter recurses per character and overflows the stack on long input.
const QRegularExpression& fontPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(/([^\s/]+)\s+([0-9]*\.?[0-9]+)\s+Tf)"));
  return pattern;
}
const QRegularExpression& colourPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(([0-9]*\.?[0-9]+)\s+([0-9]*\.?[0-9]+)\s+([0-9]*\.?[0-9]+)\s+rg)"));
  return pattern;
}
const QRegularExpression& greyPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(([0-9]*\.?[0-9]+)\s+g\b)"));
  return pattern;
}

std::optional<QRegularExpressionMatch> lastMatch(const QRegularExpression& pattern, QStringView text) {
  if (!pattern.isValid()) return std::nullopt;
  std::optional<QRegularExpressionMatch> last;
  auto matches = pattern.globalMatch(text);
  while (matches.hasNext()) last = matches.next();
  return last;
}

double number(QStringView text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? value : 0;
}

Appearance parsed(QStringView text) {
  Appearance result;
  if (const auto font = lastMatch(fontPattern(), text)) {
    result.name = font->captured(1);
    const double size = number(font->capturedView(2));
    if (size > 0)
      result.size = size;
    else
      result.explicitAutoSize = true;
  }
  if (const auto colour = lastMatch(colourPattern(), text)) {
    result.red = number(colour->capturedView(1));
    result.green = number(colour->capturedView(2));
    result.blue = number(colour->capturedView(3));
  } else if (const auto grey = lastMatch(greyPattern(), text)) {
    const double level = number(grey->capturedView(1));
    result.red = result.green = result.blue = level;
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
