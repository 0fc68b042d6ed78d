/*
 * Makes a growable buffer act as a seekable file for MuPDF. The callbacks share one state, a
 * buffer reference and a write position: seeking moves the position, writing replaces or adds
 * bytes from there, truncating cuts the buffer at it. They keep the position within the buffer's
 * length, which writing and truncating rely on.
 */
#include "platform/mupdf/BufferOutput.h"

#include <cstring>

namespace mupdf {

namespace {

// C callbacks only: MuPDF calls them inside its own error handling.
struct FileState {
  fz_buffer* buffer;
  size_t position;
};

void writeAt(fz_context* ctx, void* opaque, const void* data, size_t n) {
  auto* state = static_cast<FileState*>(opaque);
  fz_buffer* buffer = state->buffer;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Existing bytes are replaced and the rest appended: with 10 bytes held, position 8 and 5 to
  // write, 2 are replaced, 3 added, and length and position both end at 13.
  const size_t overlap = state->position < buffer->len ? fz_minz(n, buffer->len - state->position) : 0;
  if (overlap > 0) memcpy(buffer->data + state->position, bytes, overlap);
  if (n > overlap) fz_append_data(ctx, buffer, bytes + overlap, n - overlap);
  state->position += n;
}

void seekTo(fz_context* ctx, void* opaque, int64_t offset, int whence) {
  auto* state = static_cast<FileState*>(opaque);
  const int64_t base = whence == SEEK_END ? int64_t(state->buffer->len) : whence == SEEK_CUR ? int64_t(state->position) : 0;
  const int64_t target = base + offset;
  // The end itself is allowed, as a write there just appends; further out, the append would land
  // at the old end and not at the position.
  if (target < 0 || target > int64_t(state->buffer->len)) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek outside the output");
  state->position = size_t(target);
}

int64_t tellPosition(fz_context*, void* opaque) { return int64_t(static_cast<FileState*>(opaque)->position); }

void truncateHere(fz_context*, void* opaque) {
  auto* state = static_cast<FileState*>(opaque);
  state->buffer->len = state->position;
}

fz_stream* readBack(fz_context* ctx, void* opaque) { return fz_open_buffer(ctx, static_cast<FileState*>(opaque)->buffer); }

void dropState(fz_context* ctx, void* opaque) {
  auto* state = static_cast<FileState*>(opaque);
  fz_drop_buffer(ctx, state->buffer);
  fz_free(ctx, state);
}

}  // namespace

fz_output* newBufferFileOutput(fz_context* ctx, fz_buffer* buffer) {
  auto* state = static_cast<FileState*>(fz_malloc(ctx, sizeof(FileState)));
  // Kept only once the state exists, so a failed allocation leaves no stray reference.
  state->buffer = fz_keep_buffer(ctx, buffer);
  state->position = buffer->len;
  fz_output* out = nullptr;
  fz_try(ctx) out = fz_new_output(ctx, 8192, state, writeAt, nullptr, dropState);
  fz_catch(ctx) {
    dropState(ctx, state);
    fz_rethrow(ctx);
  }
  out->seek = seekTo;
  out->tell = tellPosition;
  out->truncate = truncateHere;
  out->as_stream = readBack;
  return out;
}

}  // namespace mupdf
