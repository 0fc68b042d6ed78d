#include "document/PrintableCopy.h"

#include <exception>
#include <memory>
#include <vector>

#include "document/AnnotationDrawFilter.h"
#include "document/NameOpsByPage.h"
#include "document/PDFWritingInfo.h"
#include "document/RAVAvidirError.h"
#include "platform/core/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace document::PDFWriting {

namespace {

// An overlay draws itself through a callback that is not MuPDF code, so it is recorded outside any guarded
// call and the recording is drawn.
void drawOverlay(const pdf::OverlayAnnotation& overlay, const gfx::Rect& pageBox, gfx::Context& context) {
  mupdf::DisplayListRef list = mupdf::DisplayListRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_display_list(ctx, gfx::toFz(pageBox)); }));
  fz_display_list* target = list.get();
  auto device = mupdf::DeviceRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_list_device(ctx, target); }));
  try {
    overlay.draw(device.get(), gfx::Affine::identity());
  } catch (const std::exception& error) {
    qCWarning(lcDocument, "an overlay could not be printed: %s", error.what());
  }
  fz_device* open = device.get();
  mupdf::guarded([&](fz_context* ctx) { fz_close_device(ctx, open); });
  context.drawDisplayList(list);
}

}  // namespace

gfx::Context& beginPrintablePage(gfx::PdfBuilder& builder, pdf::Page& page, std::span<const forms::NameDrawOp> pageOps) {
  gfx::PdfBuilder::SourcePage source;
  source.document = page.document()->pdfDocument();
  source.page = page.object();
  for (const auto& annotation : page.annotations().all()) {
    // A hidden annotation is neither shown nor printed, whatever its print flag says.
    if (annotation->shouldDisplay() && AnnotationDrawFilter::drawsInPrint(*annotation, pageOps))
      source.annotations.push_back(annotation->object());
  }
  gfx::Context& context = builder.beginPage(source);
  const gfx::Rect mediaBox = page.bounds(pdf::Box::media);
  for (const auto& overlay : page.annotations().overlays())
    if (AnnotationDrawFilter::drawsInPrint(*overlay, pageOps)) drawOverlay(*overlay, mediaBox, context);
  return context;
}

core::Bytes renderWithNameOps(pdf::Document& document, std::span<const forms::NameDrawOp> ops) {
  if (document.pageCount() <= 0 || !document.page(0)) throw UserError(RAVAvidirError::unwritable);
  gfx::PdfBuilder builder;
  for (const auto& [key, value] : documentInformation(printableSource(document))) builder.setInfo(key, value);
  const NameOpsByPage grouped = groupByPage(ops);
  const int pageCount = document.pageCount();
  for (int index = 0; index < pageCount; ++index) {
    const std::shared_ptr<pdf::Page> page = document.page(index);
    if (!page) continue;
    const auto pageOps = opsOfPage(grouped, index);
    gfx::Context& context = beginPrintablePage(builder, *page, pageOps);
    drawNameOps(pageOps, context);
    builder.endPage();
  }
  return builder.finish();
}

}  // namespace document::PDFWriting
