#pragma once
// Text units the drawing code counts in: user-perceived characters (extended grapheme clusters) and
// canonical equivalence.

#include <vector>

#include <QString>
#include <QStringList>
#include <QStringView>

namespace text {

// Offsets (in UTF-16 units) where characters begin, followed by the text's length: "e\u0301x" gives
// {0, 2, 3}; the empty text gives {0}.
std::vector<qsizetype> graphemeBoundaries(QStringView text);
QStringList graphemeClusters(QStringView text);
qsizetype graphemeCount(QStringView text);

// The character that begins at UTF-16 offset `i`: a surrogate pair's character, else the unit itself
// (a lone surrogate too).
char32_t codePointAt(QStringView text, qsizetype i);

// True when the texts are the same under canonical equivalence: a precomposed letter equals the letter
// followed by its combining mark, and marks of different classes may come in either order.
bool canonicallyEqual(QStringView a, QStringView b);

}  // namespace text
