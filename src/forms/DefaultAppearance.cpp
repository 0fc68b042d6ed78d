#include "forms/DefaultAppearance.h"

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

}  // namespace

Appearance parseDefaultAppearance(QStringView text) {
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

}  // namespace forms::DocumentFont
