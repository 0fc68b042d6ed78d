/*
 * Writes content as a PDF embedded file object, deflated when that pays off and stored as it is
 * otherwise. embeddedFileObject asks pack for the stream bytes, then builds a dictionary that
 * matches the form pack chose. In the deflated form the zlib header and checksum leave the stream
 * and travel as numbers in the dictionary.
 */
#include <algorithm>

#include "document/FallbackPackage.h"
#include "document/PackageScanner.h"
#include "document/UpdateFormat.h"
#include "platform/core/Numbers.h"

namespace document::PDFWriting::FendryPackage {
namespace {

// Below this size deflate cannot win back its header and checksum.
constexpr std::size_t kSmallestPacked = 33;
// Deflating must save more than this many bytes to be worth a stream that other tools cannot check.
constexpr std::size_t kRequiredSaving = 48;
// In a zlib header's first byte, the low four bits 8 mean deflate and the high four bits 7 a 32K
// window.
constexpr std::uint8_t kZlibDeflate32K = 0x78;
constexpr std::uint8_t kPresetDictionaryFlag = 0x20;

Packed stored(ByteView content) {
  return Packed{Bytes(content.begin(), content.end()), false, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

Packed pack(ByteView content) {
  const std::size_t n = content.size();
  if (n < kSmallestPacked) return stored(content);
  const auto zlib = ClassicPDF::deflate(content);
  // For 100 bytes of content a zlib result of 51 bytes is taken (51 + 48 = 99) and one of 52 is
  // not. Seven bytes is the least that leaves any data between the two header bytes and the four
  // checksum bytes.
  if (!zlib || zlib->size() + kRequiredSaving >= n || zlib->size() < 7) return stored(content);
  const Bytes& d = *zlib;
  if (d[0] != kZlibDeflate32K || (d[1] & kPresetDictionaryFlag) != 0) return stored(content);
  // The stream must give the content back before it is trusted.
  const auto again = ClassicPDF::inflate(d, static_cast<std::int64_t>(n));
  if (!again || !std::equal(again->begin(), again->end(), content.begin(), content.end())) return stored(content);
  // The last four bytes hold the Adler-32 checksum, highest byte first.
  const std::size_t last = d.size() - 4;
  const std::uint32_t adler = (std::uint32_t{d[last]} << 24) | (std::uint32_t{d[last + 1]} << 16) |
                              (std::uint32_t{d[last + 2]} << 8) | std::uint32_t{d[last + 3]};
  // Only the raw deflate data is kept: of a 100-byte zlib result, the 94 bytes at 2 to 95. The
  // three numbers are what it takes to put the wrapper back.
  return Packed{Bytes(d.begin() + 2, d.begin() + static_cast<std::ptrdiff_t>(last)), true, d[0], d[1], adler};
}

std::int64_t embeddedFileObject(std::int64_t number, ByteView content, std::string_view subtype, Bytes& output) {
  // Taken before anything is appended, so it is where the object begins in the output.
  const auto offset = static_cast<std::int64_t>(output.size());
  const Packed packed = pack(content);
  // /Length counts the bytes as packed, while /Size under /Params counts the original content.
  std::string head = core::formatInteger(number) + " 0 obj\n<< /Type /EmbeddedFile /Subtype /" + std::string(subtype) +
                     " /Length " + core::formatInteger(static_cast<std::int64_t>(packed.stream.size())) +
                     " /Params << /Size " + core::formatInteger(static_cast<std::int64_t>(content.size()));
  if (packed.flate)
    head += " /RAVAvidirCMF " + core::formatInteger(*packed.cmf) + " /RAVAvidirFLG " +
            core::formatInteger(*packed.flg) + " /RAVAvidirAdler " + core::formatInteger(*packed.adler) +
            " >> /Filter /FlateDecode";
  else
    head += " >>";
  head += " >>\nstream\n";
  // The closing text takes 18 of the 32 spare bytes, so the appends below need no further
  // allocation.
  output.reserve(output.size() + head.size() + packed.stream.size() + 32);
  appendText(output, head);
  output.insert(output.end(), packed.stream.begin(), packed.stream.end());
  appendText(output, "\nendstream\nendobj\n");
  return offset;
}

}  // namespace document::PDFWriting::FendryPackage
