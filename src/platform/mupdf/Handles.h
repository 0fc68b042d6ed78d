#pragma once
// Owning handles for MuPDF's reference-counted objects. Dropping never throws and may happen on any thread
// (it uses that thread's context). Copying keeps another reference where MuPDF can keep one.

#include <utility>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/mupdf/Context.h"

namespace mupdf {

template <class T, auto Drop, auto Keep = nullptr>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns (the result of a fz_new_*/fz_load_* call).
  static Ref adopt(T* ptr) {
    Ref r;
    r.ptr_ = ptr;
    return r;
  }
  // Keeps a new reference to an object owned elsewhere.
  static Ref retain(T* ptr)
    requires(Keep != nullptr)
  {
    return adopt(ptr ? Keep(context(), ptr) : nullptr);
  }

  ~Ref() { reset(); }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  Ref(const Ref& other)
    requires(Keep != nullptr)
      : ptr_(other.ptr_ ? Keep(context(), other.ptr_) : nullptr) {}
  Ref& operator=(const Ref& other)
    requires(Keep != nullptr)
  {
    if (this != &other) *this = Ref(other);
    return *this;
  }

  void reset() {
    if (ptr_) Drop(context(), std::exchange(ptr_, nullptr));
  }
  T* get() const { return ptr_; }
  T* release() { return std::exchange(ptr_, nullptr); }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

using BufferRef = Ref<fz_buffer, fz_drop_buffer, fz_keep_buffer>;
using StreamRef = Ref<fz_stream, fz_drop_stream, fz_keep_stream>;
using DocumentRef = Ref<fz_document, fz_drop_document, fz_keep_document>;
using PageRef = Ref<fz_page, fz_drop_page, fz_keep_page>;
using PixmapRef = Ref<fz_pixmap, fz_drop_pixmap, fz_keep_pixmap>;
using DisplayListRef = Ref<fz_display_list, fz_drop_display_list, fz_keep_display_list>;
using DeviceRef = Ref<fz_device, fz_drop_device, fz_keep_device>;  // close it (fz_close_device) before the last drop
using StextPageRef = Ref<fz_stext_page, fz_drop_stext_page>;
using FontRef = Ref<fz_font, fz_drop_font, fz_keep_font>;
using ImageRef = Ref<fz_image, fz_drop_image, fz_keep_image>;
using PathRef = Ref<fz_path, fz_drop_path, fz_keep_path>;
using TextRef = Ref<fz_text, fz_drop_text, fz_keep_text>;
using ColorspaceRef = Ref<fz_colorspace, fz_drop_colorspace, fz_keep_colorspace>;
using OutputRef = Ref<fz_output, fz_drop_output>;  // close it (fz_close_output) before dropping
using PdfObjRef = Ref<pdf_obj, pdf_drop_obj, pdf_keep_obj>;
using PdfAnnotRef = Ref<pdf_annot, pdf_drop_annot, pdf_keep_annot>;
using PdfGraftMapRef = Ref<pdf_graft_map, pdf_drop_graft_map, pdf_keep_graft_map>;

}  // namespace mupdf
