/*
 * Picks plain ASCII or big-endian UTF-16 for a text by testing its UTF-16 units one at a time.
 */
#include "document/TextTokens.h"

#include <algorithm>

namespace document {
namespace {

bool printableASCII(QChar c) {
  return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}

}  // namespace

// True for a tab or line break as well; false for an empty text, which therefore becomes no bytes
// at all, not a lone FE FF.
bool containsNonPrintableASCII(const QString& text) {
  return !std::all_of(text.begin(), text.end(), printableASCII);
}

bool needsHexTextString(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return !printableASCII(c) || c == u'(' || c == u')' || c == u'\\';
  });
}

core::Bytes pdfTextBytes(const QString& text) {
  core::Bytes bytes;
  if (!containsNonPrintableASCII(text)) {
    for (QChar c : text) bytes.push_back(static_cast<std::uint8_t>(c.unicode()));
    return bytes;
  }
  // Two bytes for the mark and two per unit; a character beyond U+FFFF is two units and takes
  // four.
  bytes.reserve(2 + 2 * static_cast<std::size_t>(text.size()));
  bytes.push_back(0xFE);
  bytes.push_back(0xFF);
  for (QChar c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    bytes.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
  }
  return bytes;
}

}  // namespace document
