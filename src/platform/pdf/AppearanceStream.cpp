/*
 * Builds a form XObject, adds it to the document as a stream and hangs it under the annotation's
 * /AP. The C++ strings and vectors are prepared before the guarded block, because MuPDF's errors
 * leave by longjmp, which runs no destructors.
 */
#include "platform/pdf/AppearanceStream.h"

#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"

namespace pdf {

void setNormalAppearance(pdf_document* document, pdf_obj* annotation, const AppearanceForm& form) {
  // Opaque forms with normal blending need no graphics state. At opacity 0.5 the content begins
  // with "/GS0 gs", and that name must match the key put under ExtGState.
  const bool needsState = form.opacity < 1 || form.multiply;
  const std::string content = (needsState ? std::string("/GS0 gs\n") : std::string()) + form.operators;
  std::vector<const char*> fontNames;
  std::vector<pdf_obj*> fontObjects;
  for (const auto& [name, object] : form.fonts) {
    fontNames.push_back(name.c_str());
    fontObjects.push_back(object.get());
  }
  const int fontCount = static_cast<int>(fontNames.size());
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = nullptr;
    pdf_obj* stream = nullptr;
    fz_buffer* buffer = nullptr;
    // Keeps the pointers' current values readable after a longjmp, so that the cleanup drops what
    // was really created.
    fz_var(dict);
    fz_var(stream);
    fz_var(buffer);
    fz_try(ctx) {
      dict = pdf_new_dict(ctx, document, 6);
      pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
      pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Form));
      pdf_dict_put_rect(ctx, dict, PDF_NAME(BBox), gfx::toFz(form.box));
      pdf_dict_put_matrix(ctx, dict, PDF_NAME(Matrix), gfx::toFz(form.matrix));
      pdf_obj* resources = pdf_dict_put_dict(ctx, dict, PDF_NAME(Resources), 2);
      if (needsState) {
        pdf_obj* states = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 1);
        pdf_obj* state = pdf_dict_puts_dict(ctx, states, "GS0", 4);
        pdf_dict_put(ctx, state, PDF_NAME(Type), PDF_NAME(ExtGState));
        // CA applies to strokes and ca to fills, so both are set.
        pdf_dict_put_real(ctx, state, PDF_NAME(CA), form.opacity);
        pdf_dict_put_real(ctx, state, PDF_NAME(ca), form.opacity);
        if (form.multiply) pdf_dict_put(ctx, state, PDF_NAME(BM), PDF_NAME(Multiply));
      }
      if (fontCount > 0) {
        pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), fontCount);
        for (int i = 0; i < fontCount; ++i) pdf_dict_puts(ctx, fonts, fontNames[i], fontObjects[i]);
      }
      buffer =
          fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
      stream = pdf_add_stream(ctx, document, buffer, dict, 0);
      // Attached last: an error before this point leaves the old /AP in place. The new dictionary
      // replaces it whole, including any rollover or down appearances.
      pdf_obj* appearances = pdf_dict_put_dict(ctx, annotation, PDF_NAME(AP), 1);
      pdf_dict_put(ctx, appearances, PDF_NAME(N), stream);
    }
    fz_always(ctx) {
      // Gives up this function's own references; dropping null does nothing, so this also works
      // after an early error.
      pdf_drop_obj(ctx, stream);
      pdf_drop_obj(ctx, dict);
      fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  });
}

}  // namespace pdf
