#pragma once
// The fallback package: a PDF that every reader shows as the visible pages, carrying the user's original
// file (the template) and the form payload as two embedded files that one package object points to. Read
// back, it gives the template and the payload, so the document opens from its original bytes.
//
// Written in one shape (the package object with /Version 3); read also in an inline shape (hex strings in
// the package object) and the legacy shape (a marker and two lengths after the visible PDF's end).

#include <cstdint>
#include <optional>
#include <string_view>

#include "forms/FormPayload.h"
#include "platform/core/Bytes.h"

namespace document::PDFWriting::FendryPackage {

using core::Bytes;
using core::ByteView;
using forms::PDFWriting::FendryPackage::FormPayload;

// One stream prepared for embedding: stored as it is, or bare deflate data with the zlib header bytes and
// checksum kept apart (they go into the stream's /Params).
struct Packed {
  Bytes stream;
  bool flate = false;
  std::optional<int> cmf;
  std::optional<int> flg;
  std::optional<std::uint32_t> adler;
};

struct ReadResult {
  Bytes visible;  // the whole file, or the bytes before the legacy marker
  std::optional<FormPayload> payload;
  std::optional<Bytes> templateBytes;
};

struct CurrentPackage {
  std::optional<FormPayload> payload;
  Bytes templateBytes;
};

// The package around `visible` (a PDF whose newest cross-reference section is a classic table), or nothing
// when it cannot be made: no classic table, no /Root, an encrypted visible PDF (its strings would read as
// garbage once the package drops /Encrypt), a row that cannot hold an offset, or a result that MuPDF does
// not open without repair or that has no page.
std::optional<Bytes> write(ByteView formJson, ByteView templateBytes, ByteView visible);

// Never fails: a file that is not a package comes back whole as `visible`.
ReadResult read(ByteView bytes);
std::optional<CurrentPackage> readCurrent(ByteView bytes);

// Appends one embedded-file object and returns its offset (the output's length before the append).
std::int64_t embeddedFileObject(std::int64_t number, ByteView content, std::string_view subtype, Bytes& output);
Packed pack(ByteView content);

// The inline shape: "/<key>Length N" and, after it, "/<key>" with a hex string of mode byte and content.
std::optional<Bytes> inlineValue(std::string_view key, ByteView bytes);
std::optional<Bytes> unpackInline(ByteView bytes, std::int64_t expectedSize);

// 8 bytes big-endian at the cursor, which moves past them; nothing when fewer remain.
std::optional<std::uint64_t> readLength(ByteView bytes, std::int64_t& cursor);
// LF, "RAVAVIDIR1", LF.
ByteView legacyMarker();

}  // namespace document::PDFWriting::FendryPackage
