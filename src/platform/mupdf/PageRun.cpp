#include "platform/mupdf/PageRun.h"

#include "platform/core/InputLimits.h"
#include "platform/core/Log.h"
#include "platform/mupdf/AllocationCap.h"
#include "platform/mupdf/Guard.h"

namespace mupdf {

namespace {

using core::limits::kPageContentMemoryLimit;

// Runs the part into the device, closes it, and drops it however the run ends. Call inside guarded.
void runIntoDevice(fz_context* ctx, fz_device* device, fz_page* page, pdf_annot* annotation, fz_matrix ctm,
                   fz_cookie* cookie = nullptr) {
  fz_try(ctx) {
    if (annotation)
      pdf_run_annot(ctx, annotation, device, ctm, cookie);
    else
      fz_run_page_contents(ctx, page, device, ctm, cookie);
    fz_close_device(ctx, device);
  }
  fz_always(ctx) fz_drop_device(ctx, device);
  fz_catch(ctx) fz_rethrow(ctx);
}

// Calls `read` under the page content cap; past the cap the error says so, once in the log as well.
template <class F>
auto capped(const char* what, F&& read) {
  AllocationCap cap(kPageContentMemoryLimit);
  try {
    return guarded(read);
  } catch (const Error& error) {
    if (!cap.reached()) throw;
    qCWarning(lcDocument, "%s left out: reading it needs more than %zu MiB of memory", what, kPageContentMemoryLimit >> 20);
    throw Error(error.code(), std::string(what) + " left out: past the memory limit for page contents");
  }
}

// Appends one content stream, after a line break when something precedes it; false, with nothing appended,
// when the stream cannot be read (a broken filter, a missing object), as viewers leave such a stream out.
// Running out of memory is no broken stream: that error goes on, for the cap to report. Call inside guarded.
bool appendContentStream(fz_context* ctx, fz_buffer* joined, pdf_obj* stream) {
  fz_buffer* part = nullptr;
  fz_var(part);
  fz_try(ctx) {
    part = pdf_load_stream(ctx, stream);
    if (joined->len > 0) fz_append_byte(ctx, joined, '\n');
    fz_append_buffer(ctx, joined, part);
  }
  fz_always(ctx) fz_drop_buffer(ctx, part);
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    return false;
  }
  return true;
}

}  // namespace

DisplayListRef recordPagePart(pdf_page* page, pdf_annot* annotation, fz_matrix ctm, fz_rect bounds,
                              fz_cookie* cookie) {
  return DisplayListRef::adopt(capped(annotation ? "an annotation" : "a page's contents", [&](fz_context* ctx) {
    fz_display_list* list = fz_new_display_list(ctx, bounds);
    fz_try(ctx) runIntoDevice(ctx, fz_new_list_device(ctx, list), &page->super, annotation, ctm, cookie);
    fz_catch(ctx) {
      fz_drop_display_list(ctx, list);
      fz_rethrow(ctx);
    }
    return list;
  }));
}

StextPageRef extractPageText(fz_page* page) {
  return StextPageRef::adopt(capped("a page's text", [&](fz_context* ctx) {
    fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    fz_try(ctx) {
      fz_stext_options options{};
      runIntoDevice(ctx, fz_new_stext_device(ctx, text, &options), page, nullptr, fz_identity);
    }
    fz_catch(ctx) {
      fz_drop_stext_page(ctx, text);
      fz_rethrow(ctx);
    }
    return text;
  }));
}

BufferRef loadPageContents(pdf_obj* pageObject) {
  int leftOut = 0;
  BufferRef joined = BufferRef::adopt(capped("a page's content bytes", [&](fz_context* ctx) {
    pdf_obj* contents = pdf_dict_get(ctx, pageObject, PDF_NAME(Contents));
    const bool array = pdf_is_array(ctx, contents);
    const int count = array ? pdf_array_len(ctx, contents) : 1;
    fz_buffer* buffer = fz_new_buffer(ctx, 1024);
    fz_try(ctx) {
      for (int i = 0; i < count; ++i) {
        pdf_obj* stream = array ? pdf_array_get(ctx, contents, i) : contents;
        if (pdf_is_stream(ctx, stream) && !appendContentStream(ctx, buffer, stream)) ++leftOut;
      }
    }
    fz_catch(ctx) {
      fz_drop_buffer(ctx, buffer);
      fz_rethrow(ctx);
    }
    return buffer;
  }));
  if (leftOut > 0) qCWarning(lcDocument, "%d content stream(s) of a page could not be read and were left out", leftOut);
  return joined;
}

}  // namespace mupdf
