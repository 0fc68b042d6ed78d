/*
 * Builds tables from code to character and uses them both ways: decodeText indexes a table by
 * byte, encodeText searches it for the character. A zero entry marks a code without a character.
 * literalString then wraps encoded bytes as a PDF string token.
 */
#include "document/SingleByteEncoding.h"


namespace document {
namespace {

SingleByteEncoding makeWinAnsi() {
  SingleByteEncoding table{};
  for (int code = 0x20; code <= 0x7E; ++code) table[code] = static_cast<char16_t>(code);
  for (int code = 0xA0; code <= 0xFF; ++code) table[code] = static_cast<char16_t>(code);
  // The 0x80...0x9F block of Windows code page 1252; 81, 8D, 8F, 90 and 9D show nothing.
  constexpr char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // The index is the code less 0x80: code 0x95 takes entry 21, the bullet U+2022.
  for (int k = 0; k < 32; ++k) table[0x80 + k] = high[k];
  return table;
}

// Codes above 0x7E stay zero, so accented letters cannot be encoded with this table. Nor can
// U+0027 and U+0060, whose codes show the curly quotes instead.
SingleByteEncoding makeStandard() {
  SingleByteEncoding table{};
  for (int code = 0x20; code <= 0x7E; ++code) table[code] = static_cast<char16_t>(code);
  // quoteright and quoteleft, not the ASCII apostrophe and grave.
  table[0x27] = 0x2019;
  table[0x60] = 0x2018;
  return table;
}

}  // namespace

const SingleByteEncoding& winAnsiEncoding() {
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference.
  static const SingleByteEncoding table = makeWinAnsi();
  return table;
}

const SingleByteEncoding& standardEncoding() {
  static const SingleByteEncoding table = makeStandard();
  return table;
}

std::optional<core::Bytes> encodeText(const QString& text, const SingleByteEncoding& encoding) {
  core::Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // Goes by UTF-16 unit: a character beyond U+FFFF arrives as two surrogates, which neither table
  // here contains, so the whole text is refused.
  for (QChar qc : text) {
    char16_t c = qc.unicode();
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    // Unused codes hold zero, so without this test a null character would match one of them and be
    // encoded.
    if (c == 0) return std::nullopt;
    int code = -1;
    // Codes of the same character are rare; the first (lowest) one is taken.
    for (int k = 0; k < 256; ++k) {
      if (encoding[k] == c) {
        code = k;
        break;
      }
    }
    if (code < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(code));
  }
  return bytes;
}

QString decodeText(core::ByteView bytes, const SingleByteEncoding& encoding) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (std::uint8_t byte : bytes) text += QChar(encoding[byte]);
  return text;
}

std::string literalString(core::ByteView bytes) {
  std::string token = "(";
  for (std::uint8_t byte : bytes) {
    // The bytes a(b come out as (a\(b). Escaping each parenthesis means they need not balance.
    if (byte == '(' || byte == ')' || byte == '\\') token += '\\';
    token += static_cast<char>(byte);
  }
  token += ")";
  return token;
}

}  // namespace document
