// The MuPDF glue: errors become exceptions, each thread has its own context, threads render at once.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "support/PdfFromObjects.h"

namespace {

// A one-page PDF with a few filled shapes and a line of Helvetica text.
std::string samplePdf() {
  const std::string content =
      "0.2 0.4 0.8 rg 50 50 200 100 re f\n"
      "1 0 0 rg 300 400 120 60 re f\n"
      "BT /F1 24 Tf 72 700 Td (Hello, MuPDF) Tj ET\n";
  // The references count these entries from one: 2 0 R is the page tree, 4 0 R the content, 5 0 R
  // the font.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  return testsupport::pdfFromObjects(objects);
}

// Opens a PDF held in memory. Each raw pointer is adopted before the next guarded call, so an
// exception there still releases it. The local buffer and stream handles end on return; the
// document keeps working because MuPDF takes its own references to both.
mupdf::DocumentRef openFromBytes(const std::string& bytes) {
  fz_buffer* buffer = mupdf::guarded([&](fz_context* ctx) {
    // MuPDF copies the bytes, so the document does not depend on the caller's string.
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  });
  auto bufferRef = mupdf::BufferRef::adopt(buffer);
  fz_stream* stream = mupdf::guarded([&](fz_context* ctx) { return fz_open_buffer(ctx, buffer); });
  auto streamRef = mupdf::StreamRef::adopt(stream);
  return mupdf::DocumentRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return fz_open_document_with_stream(ctx, "application/pdf", stream); }));
}

// Renders without alpha, giving three bytes per pixel on a white ground.
std::vector<unsigned char> renderList(fz_display_list* list, float scale) {
  fz_rect bounds = mupdf::guarded([&](fz_context* ctx) { return fz_bound_display_list(ctx, list); });
  fz_pixmap* pix = mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap_from_display_list(ctx, list, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
  });
  auto pixRef = mupdf::PixmapRef::adopt(pix);
  (void)bounds;
  // The samples are copied out because the pixmap is freed when its handle ends. Both factors are
  // widened before multiplying, so a large size does not overflow int.
  return std::vector<unsigned char>(pix->samples, pix->samples + size_t(pix->stride) * size_t(pix->h));
}

}  // namespace

TEST(MuPdfGuard, ErrorBecomesExceptionWithMessageAndCode) {
  try {
    mupdf::guarded([](fz_context* ctx) { fz_throw(ctx, FZ_ERROR_SYNTAX, "broken token at %d", 42); });
    FAIL() << "no exception";
  } catch (const mupdf::Error& error) {
    EXPECT_STREQ(error.what(), "broken token at 42");
    EXPECT_EQ(error.code(), FZ_ERROR_SYNTAX);
  }
}

TEST(MuPdfGuard, ErrorFromDeepInsideMuPdfIsCaughtAndTheContextStaysUsable) {
  // Not a PDF at all: MuPDF throws from inside its parser, after allocating.
  EXPECT_THROW(openFromBytes("this is plain text, not a PDF"), mupdf::Error);
  // The same context keeps working after the error.
  auto doc = openFromBytes(samplePdf());
  // Reading the page count goes through the same thread's context that just reported the error.
  EXPECT_EQ(mupdf::guarded([&](fz_context* ctx) { return fz_count_pages(ctx, doc.get()); }), 1);
}

TEST(MuPdfGuard, ValuesComeBackUnchanged) {
  const fz_rect r = mupdf::guarded([](fz_context*) { return fz_make_rect(1, 2, 3, 4); });
  // x1 is the third argument of fz_make_rect. A struct and a plain int both pass through the guard
  // by value.
  EXPECT_EQ(r.x1, 3);
  EXPECT_EQ(mupdf::guarded([](fz_context*) { return 7; }), 7);
}

TEST(MuPdfContext, EachThreadHasItsOwnContext) {
  fz_context* mine = mupdf::context();
  fz_context* other = nullptr;
  // Joining before the comparison makes the write to other visible here. This thread's context is
  // still alive, so the other thread cannot have been given its address.
  std::thread([&] { other = mupdf::context(); }).join();
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, mupdf::context());
  EXPECT_NE(mine, mupdf::rootContext());
}

TEST(MuPdfContext, TwoThreadsRenderOnePageAtOnceWithIdenticalPixels) {
  const std::string pdf = samplePdf();
  auto doc = openFromBytes(pdf);
  fz_page* page = mupdf::guarded([&](fz_context* ctx) { return fz_load_page(ctx, doc.get(), 0); });
  auto pageRef = mupdf::PageRef::adopt(page);
  // A display list is immutable: record once, run from both threads at the same time.
  auto list = mupdf::DisplayListRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_display_list_from_page(ctx, page); }));
  // Rendered before either thread starts, as the single-threaded result that both must match.
  const auto reference = renderList(list.get(), 2.0f);

  // Each thread writes only to the slot of its own index, so no lock is needed.
  std::vector<unsigned char> fromList[2], fromOwnDocument[2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // t is captured by value because the loop changes it while threads run; the rest outlives them
    // through the joins below.
    threads.emplace_back([&, t] {
      // Repeating makes it likelier that the two threads overlap. Only the fifth result is kept
      // and compared.
      for (int i = 0; i < 5; ++i) fromList[t] = renderList(list.get(), 2.0f);
      // A thread may also open its own document from the same bytes.
      auto own = openFromBytes(pdf);
      fz_page* p = mupdf::guarded([&](fz_context* ctx) { return fz_load_page(ctx, own.get(), 0); });
      auto pRef = mupdf::PageRef::adopt(p);
      auto l = mupdf::DisplayListRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return fz_new_display_list_from_page(ctx, p); }));
      fromOwnDocument[t] = renderList(l.get(), 2.0f);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(fromList[t], reference);
    EXPECT_EQ(fromOwnDocument[t], reference);
  }
  // Not blank: the red rectangle is there.
  bool sawRed = false;
  // Steps one RGB pixel at a time. The rectangle is filled with 1 0 0, which gives exactly 255, 0,
  // 0.
  for (size_t i = 0; i + 2 < reference.size(); i += 3)
    if (reference[i] == 255 && reference[i + 1] == 0 && reference[i + 2] == 0) sawRed = true;
  EXPECT_TRUE(sawRed);
}

TEST(MuPdfHandles, CopyKeepsAnotherReference) {
  // Adopting takes over the reference that fz_new_buffer returns without adding one, so the count
  // starts at 1.
  auto buffer = mupdf::BufferRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_buffer(ctx, 16); }));
  {
    mupdf::BufferRef copy = buffer;
    EXPECT_EQ(copy.get(), buffer.get());
    // The copy shares the buffer and raises the count to 2; leaving the scope drops it to 1.
    EXPECT_EQ(buffer.get()->refs, 2);
  }
  EXPECT_EQ(buffer.get()->refs, 1);
  mupdf::BufferRef moved = std::move(buffer);
  // A move hands the reference over: the source is left empty and the count stays at 1.
  EXPECT_FALSE(buffer);
  EXPECT_EQ(moved.get()->refs, 1);
}
