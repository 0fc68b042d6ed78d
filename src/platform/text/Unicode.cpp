/*
 * Splits text into user-perceived characters with Qt's boundary finder, and compares texts by
 * their decomposed forms. Clusters and counts both derive from graphemeBoundaries, so they agree
 * on where a character ends.
 */
#include "platform/text/Unicode.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace text {

std::vector<qsizetype> graphemeBoundaries(QStringView text) {
  std::vector<qsizetype> boundaries{0};
  if (text.isEmpty()) return boundaries;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // The finder starts at 0 and returns -1 past the end, so the last offset stored is the text's
  // length.
  for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
    boundaries.push_back(next);
  }
  return boundaries;
}

QStringList graphemeClusters(QStringView text) {
  const std::vector<qsizetype> boundaries = graphemeBoundaries(text);
  QStringList clusters;
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    clusters.append(text.mid(boundaries[i - 1], boundaries[i] - boundaries[i - 1]).toString());
  }
  return clusters;
}

// There is one more boundary than there are characters: {0, 2, 3} means 2, and {0} means 0.
qsizetype graphemeCount(QStringView text) { return qsizetype(graphemeBoundaries(text).size()) - 1; }

// `i` must be a valid offset, less than the text's size.
char32_t codePointAt(QStringView text, qsizetype i) {
  const char16_t unit = text[i].unicode();
  if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
    return QChar::surrogateToUcs4(unit, text[i + 1].unicode());
  }
  return unit;
}

bool canonicallyEqual(QStringView a, QStringView b) {
  if (a == b) return true;
  return a.toString().normalized(QString::NormalizationForm_D) ==
         b.toString().normalized(QString::NormalizationForm_D);
}

}  // namespace text
