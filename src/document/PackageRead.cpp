/*
 * Splits a file into the PDF to show, the form payload and the template, from a legacy trailer or
 * from a package inside the PDF. read tries the trailer first, then readCurrent, which prefers
 * numbered objects and falls back to values written inline as hex strings. A form that does not
 * fit gives nullopt and the next one is tried. When none fits, the result is the whole input with
 * no payload and no template.
 */
#include <algorithm>

#include "document/FallbackPackage.h"
#include "document/PackageScanner.h"
#include "forms/FormPayloadJson.h"
#include "objects/Syntax.h"

namespace document::PDFWriting::FendryPackage {
namespace {

using forms::PDFWriting::FendryPackage::decodeFormPayload;

constexpr std::string_view kPackageType = "/Type /RAVAvidirPackage";
// Lengths are read as unsigned 64-bit numbers, and from this value on they would turn negative
// when cast to the signed cursor type.
constexpr std::uint64_t kLargestLength = std::uint64_t{1} << 63;

std::int64_t size(ByteView bytes) {
  return static_cast<std::int64_t>(bytes.size());
}

// Resolves the two object numbers through the cross-reference table. Both streams must be found
// before the payload is decoded, so a half-present package yields nothing and readCurrent can
// still try the inline form.
std::optional<CurrentPackage> referencedPackage(ByteView bytes, std::int64_t marker) {
  const auto templateNumber = ClassicPDF::integerForKey("Template", bytes, marker);
  const auto formNumber = ClassicPDF::integerForKey("Form", bytes, marker);
  if (!templateNumber || !formNumber) return std::nullopt;
  const auto table = ClassicPDF::readXRefTable(bytes);
  if (!table) return std::nullopt;
  auto templateBytes = ClassicPDF::streamData(*templateNumber, table->entries, bytes);
  if (!templateBytes) return std::nullopt;
  const auto json = ClassicPDF::streamData(*formNumber, table->entries, bytes);
  if (!json) return std::nullopt;
  return CurrentPackage{decodeFormPayload(*json), std::move(*templateBytes)};
}

std::optional<CurrentPackage> inlinePackage(ByteView bytes) {
  auto templateBytes = inlineValue("Template", bytes);
  if (!templateBytes) return std::nullopt;
  const auto json = inlineValue("Form", bytes);
  if (!json) return std::nullopt;
  return CurrentPackage{decodeFormPayload(*json), std::move(*templateBytes)};
}

// The legacy trailer counts only when it follows the visible PDF's end ("%%EOF" and line ends) and its two
// lengths use up the rest of the file exactly: a plain PDF that happens to hold the marker bytes (inside a
// stream, say) must open whole, never cut short.
std::optional<ReadResult> legacyPackage(ByteView bytes, std::int64_t marker) {
  const ByteView visible = bytes.first(static_cast<std::size_t>(marker));
  const std::int64_t eof = ClassicPDF::findLast(visible, "%%EOF");
  if (eof < 0) return std::nullopt;
  for (std::int64_t i = eof + 5; i < marker; ++i)
    if (!objects::isWhitespace(visible[i])) return std::nullopt;

  // After the 12-byte marker come an 8-byte length, the JSON, another 8-byte length and the
  // template. With 20 bytes of JSON and 300 of template, exactly 336 bytes must follow the marker.
  std::int64_t cursor = marker + size(legacyMarker());
  const auto jsonLength = readLength(bytes, cursor);
  // Compared with the bytes left before subspan is called, since a length beyond the end would
  // make the view invalid.
  if (!jsonLength || *jsonLength >= kLargestLength || *jsonLength > std::uint64_t(size(bytes) - cursor))
    return std::nullopt;
  const ByteView json = bytes.subspan(cursor, *jsonLength);
  cursor += static_cast<std::int64_t>(*jsonLength);
  const auto templateLength = readLength(bytes, cursor);
  // Equality, not just a bound: a single byte left over means this is no trailer.
  if (!templateLength || *templateLength != std::uint64_t(size(bytes) - cursor)) return std::nullopt;
  const ByteView templateBytes = bytes.subspan(cursor);
  return ReadResult{Bytes(visible.begin(), visible.end()), decodeFormPayload(json),
                    Bytes(templateBytes.begin(), templateBytes.end())};
}

}  // namespace

ByteView legacyMarker() {
  // Static because the returned view points into it and must stay valid after the call.
  static const Bytes marker = core::bytesOf("\nRAVAVIDIR1\n");
  return marker;
}

// Reads eight bytes, highest first: six zero bytes, then 1 and 2, give 258. The cursor moves only
// on success.
std::optional<std::uint64_t> readLength(ByteView bytes, std::int64_t& cursor) {
  if (cursor < 0 || size(bytes) - cursor < 8) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[cursor + i];
  cursor += 8;
  return value;
}

// The first byte tells how the rest is held: 0 as it is, 1 deflated. The expected size is used
// only for inflating, and any other tag is refused.
std::optional<Bytes> unpackInline(ByteView bytes, std::int64_t expectedSize) {
  if (bytes.empty()) return std::nullopt;
  const ByteView content = bytes.subspan(1);
  switch (bytes[0]) {
    case 0:
      return Bytes(content.begin(), content.end());
    case 1:
      return ClassicPDF::inflate(content, expectedSize);
    default:
      return std::nullopt;
  }
}

// Finds the declared size first, such as "/TemplateLength 300", then searches onward from there
// for "/Template" with a hex string as its value. The size must therefore come before the value in
// the file.
std::optional<Bytes> inlineValue(std::string_view key, ByteView bytes) {
  const std::string lengthKey = "/" + std::string(key) + "Length ";
  const std::int64_t lengthAt = ClassicPDF::find(bytes, lengthKey);
  if (lengthAt < 0) return std::nullopt;
  std::int64_t cursor = lengthAt + size(core::bytesOf(lengthKey));
  const auto expected = ClassicPDF::scanInteger(bytes, cursor);
  if (!expected) return std::nullopt;
  const std::string needle = "/" + std::string(key);
  for (;;) {
    const std::int64_t at = ClassicPDF::find(bytes, needle, cursor);
    if (at < 0) return std::nullopt;
    cursor = at + static_cast<std::int64_t>(needle.size());
    // "/Template" is also the beginning of "/TemplateLength", so such a match is passed over. The
    // min keeps the view inside the buffer when the key stands near the end.
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()) + cursor,
                         std::min<std::size_t>(6, bytes.size() - cursor)) == "Length")
      continue;
    // A match whose value does not begin with "<" is skipped and the search goes on behind it.
    // Once a "<" is met the outcome is final, even when the hex cannot be read.
    std::int64_t value = cursor;
    while (value < size(bytes) && objects::isWhitespace(bytes[value])) ++value;
    if (value < size(bytes) && bytes[value] == '<') {
      const auto hex = ClassicPDF::hexString(bytes, value);
      if (!hex) return std::nullopt;
      return unpackInline(*hex, *expected);
    }
  }
}

std::optional<CurrentPackage> readCurrent(ByteView bytes) {
  // The last marker is taken because PDF updates are appended, so the latest package stands
  // nearest the end.
  const std::int64_t marker = ClassicPDF::findLast(bytes, kPackageType);
  if (marker < 0) return std::nullopt;
  if (auto package = referencedPackage(bytes, marker)) return package;
  return inlinePackage(bytes);
}

ReadResult read(ByteView bytes) {
  const std::int64_t marker = ClassicPDF::findLast(bytes, core::textView(legacyMarker()));
  // A marker that fails the trailer checks is no error: the bytes are then read as an ordinary
  // PDF, uncut.
  if (marker >= 0)
    if (auto legacy = legacyPackage(bytes, marker)) return std::move(*legacy);
  ReadResult result{Bytes(bytes.begin(), bytes.end()), std::nullopt, std::nullopt};
  if (auto current = readCurrent(bytes)) {
    result.payload = std::move(current->payload);
    result.templateBytes = std::move(current->templateBytes);
  }
  return result;
}

}  // namespace document::PDFWriting::FendryPackage
