#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageTreeMap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/PageTextReading.h"

namespace pdf {

namespace {

// Fewer pages than this per worker are not worth opening another copy of the document for.
constexpr std::size_t kPagesPerWorker = 16;

// A private MuPDF document over the same opened bytes, unlocked like the live one. Worker threads only, each
// under a separate root: MuPDF 1.21 takes its FreeType lock for every glyph advance the text device asks for,
// and workers on clones of one root (one lock) mostly wait on it past two. The bytes are read in place,
// not kept: their reference count belongs to the main root's lock.
mupdf::DocumentRef openCopy(core::ByteView bytes, const std::string& password) {
  auto stream = mupdf::StreamRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_open_memory(ctx, bytes.data(), bytes.size()); }));
  fz_stream* file = stream.get();
  auto copy = mupdf::DocumentRef::adopt(
      &mupdf::guarded([&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, file); })->super);
  fz_document* doc = copy.get();
  mupdf::guarded([&](fz_context* ctx) {
    if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, password.c_str()))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the copy does not unlock");
  });
  return copy;
}

}  // namespace

std::shared_ptr<const PageText> readPageText(fz_document* doc, int index) {
  auto page = mupdf::PageRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_load_page(ctx, doc, index); }));
  pdf_page* loaded = reinterpret_cast<pdf_page*>(page.get());
  const fz_matrix pageToUser = mupdf::guarded([&](fz_context* ctx) {
    fz_rect mediabox;
    fz_matrix userToPage;
    pdf_page_transform(ctx, loaded, &mediabox, &userToPage);
    return fz_invert_matrix(userToPage);
  });
  return PageText::extract(page.get(), gfx::fromFz(pageToUser));
}

void readPageTextsOfBytes(core::ByteView bytes, const std::string& password, std::span<const int> indices,
                          std::size_t workers, const PageTextSink& visit, const std::atomic<bool>* stop) {
  std::atomic<std::size_t> next{0};
  auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  auto work = [&] {
    try {
      const mupdf::SeparateRoot root;
      const auto copy = openCopy(bytes, password);
      const mupdf::PageTreeMap copyTree(pdf_document_from_fz_document(mupdf::context(), copy.get()));
      for (std::size_t k; !stopped() && (k = next++) < indices.size();) {
        std::shared_ptr<const PageText> text;
        try {
          text = readPageText(copy.get(), indices[k]);
        } catch (const mupdf::Error& error) {
          qCWarning(lcDocument, "the text of page %d could not be read: %s", indices[k], error.what());
          continue;
        }
        visit(k, std::move(text));
      }
    } catch (const std::exception& error) {
      qCWarning(lcDocument, "a text worker stopped: %s", error.what());
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < std::max<std::size_t>(1, workers); ++w) threads.emplace_back(work);
  work();
  for (auto& thread : threads) thread.join();
}

void Document::readPageTexts(std::size_t maxWorkers, const PageTextVisitor& visit) {
  const int count = pageCount();
  if (count == 0) return;
  std::vector<int> pending;
  for (int i = 0; i < count; ++i) {
    const auto known = page(i);
    if (!known) continue;
    // Text shown in place of the page's own (recognised words) is what searches see.
    if (known->replacedText_) {
      if (visit) visit(i, *known->replacedText_);
    } else if (!known->text_)
      pending.push_back(i);
    else if (visit)
      visit(i, *known->text_);
  }
  if (pending.empty()) return;
  const bool asOpened = openedBytes_ && !mupdf::guarded([&](fz_context* ctx) { return pdf_has_unsaved_changes(ctx, pdf_); });
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min({cores, maxWorkers == 0 ? cores : maxWorkers, pending.size() / kPagesPerWorker});

  std::vector<std::shared_ptr<const PageText>> texts(pending.size());
  if (asOpened && workers > 1) {
    // A text is kept only once visited, so a page whose visit failed is read and visited again below.
    readPageTextsOfBytes(openedBytes(), unlockPassword_, pending, workers,
                         [&](std::size_t k, std::shared_ptr<const PageText> text) {
                           if (visit) visit(pending[k], *text);
                           texts[k] = std::move(text);
                         });
  }
  // Pages a worker did not read (an edited document, or a worker that stopped) are read here.
  for (std::size_t k = 0; k < pending.size(); ++k) {
    auto target = page(pending[k]);
    if (!target) continue;
    if (texts[k]) {
      target->text_ = std::move(texts[k]);
    } else {
      target->text_ = PageText::extract(*target);
      if (visit) visit(pending[k], *target->text_);
    }
  }
}

}  // namespace pdf
