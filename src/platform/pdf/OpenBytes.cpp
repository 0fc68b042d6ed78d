/*
 * Loads PDF bytes and opens them under a memory allowance that depends on the file's size.
 * openPdfBytes() and openPdfInPlace() differ in who owns the memory, and both end in
 * openPdfBuffer(), which makes a second attempt without the allowance only if the allowance was
 * what stopped the first. readPdfFile() only checks and loads a file, leaving the opening to its
 * caller. openPdfWithPassword() opens a copy of the bytes and then authenticates.
 */
#include "platform/pdf/OpenBytes.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/core/InputLimits.h"
#include "platform/core/Log.h"
#include "platform/mupdf/AllocationCap.h"
#include "platform/mupdf/Guard.h"

namespace pdf {

namespace {

// Keeps the allowance of opening from overflowing for any file the application reads.
constexpr std::size_t kMaxFileBytesForCap = std::size_t(core::limits::kMaxFileBytes);

// Each call makes a new stream at the start of the buffer, so a second attempt does not depend on
// where the first stopped reading.
pdf_document* openDocument(fz_buffer* data) {
  // The document keeps its own reference to the stream.
  auto stream = mupdf::StreamRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_open_buffer(ctx, data); }));
  fz_stream* file = stream.get();
  return mupdf::guarded([&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, file); });
}

}  // namespace

// The bytes are copied, so the caller may release its own after the call.
OpenedPdf openPdfBytes(core::ByteView bytes) {
  return openPdfBuffer(mupdf::BufferRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size()); })));
}

// Nothing is copied: the caller's memory must stay valid and unchanged for as long as the buffer
// or the document is in use.
OpenedPdf openPdfInPlace(core::ByteView bytes) {
  return openPdfBuffer(mupdf::BufferRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return fz_new_buffer_from_shared_data(ctx, bytes.data(), bytes.size()); })));
}

OpenedPdf openPdfBuffer(mupdf::BufferRef bytes) {
  OpenedPdf opened;
  opened.bytes = std::move(bytes);
  fz_buffer* data = opened.bytes.get();
  // A file of 1000 bytes gets the base plus 1000 times the per-byte share, so a small file cannot
  // claim memory for an enormous table.
  const std::size_t allowance =
      core::limits::kOpenMemoryBase + core::limits::kOpenMemoryPerFileByte * std::min(data->len, kMaxFileBytesForCap);
  {
    // The enclosing block ends the cap's lifetime before the unrestricted attempt below.
    const mupdf::AllocationCap cap(allowance, mupdf::AllocationCap::AfterRefusal::refuseWhatPasses);
    try {
      opened.document = openDocument(data);
      if (cap.reached()) qCInfo(lcDocument, "the cross-reference data claims more objects than the file holds; rebuilt");
      return opened;
    } catch (const mupdf::Error&) {
      // A failure without a refused allocation comes from the file itself, and a second attempt
      // would meet it again.
      if (!cap.reached()) throw;
    }
  }
  // Even the table rebuilt from the objects found needs more: the file does number its objects that high.
  qCInfo(lcDocument, "the objects of the file are numbered beyond the opening allowance; opened without it");
  opened.document = openDocument(data);
  return opened;
}

// `bytes` is assigned only on success; with any other result the caller's handle is left as it
// was.
FileRead readPdfFile(const std::string& path, mupdf::BufferRef& bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return FileRead::unreadable;
  char head[core::limits::kHeaderSearchBytes];
  const std::size_t headLength = std::fread(head, 1, sizeof head, file.get());
  // The marker may stand anywhere in the bytes read, so leading junk is tolerated. An empty file
  // gives notPdf, as does an oversized file without the marker, since the size is checked later.
  if (std::string_view(head, headLength).find("%PDF-") == std::string_view::npos) return FileRead::notPdf;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return FileRead::unreadable;
  const long size = std::ftell(file.get());
  if (size < 0) return FileRead::unreadable;
  if (size > core::limits::kMaxFileBytes) return FileRead::tooLarge;
  std::rewind(file.get());
  auto buffer = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_buffer(ctx, size_t(size)); }));
  const std::size_t read = std::fread(buffer.get()->data, 1, size_t(size), file.get());
  if (read != size_t(size)) return FileRead::unreadable;  // shrank or failed while reading
  // Reading straight into the buffer's storage does not move its length, which is still 0 until
  // set here.
  buffer.get()->len = read;
  bytes = std::move(buffer);
  return FileRead::ok;
}

mupdf::DocumentRef openPdfWithPassword(core::ByteView bytes, const std::string& password) {
  // The temporary's buffer handle goes at the end of this statement; the document reads on through
  // its stream, which holds its own reference to the buffer.
  auto document = mupdf::DocumentRef::adopt(&openPdfBytes(bytes).document->super);
  pdf_document* doc = pdfOf(document);
  mupdf::guarded([&](fz_context* ctx) {
    // The password is tried only if the document asks for one, so an unencrypted file opens with
    // any password.
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password.c_str()))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the password does not open the document");
  });
  return document;
}

}  // namespace pdf
