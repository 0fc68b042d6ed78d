/*
 * Rebuilds a document page by page: the builder starts each page from the reader's page object,
 * the grouped name operations are drawn on the context it returns, and the page is closed before
 * the next begins.
 */
#include "document/VisiblePDF.h"

#include <mutex>

#include "document/NameOpsByPage.h"
#include "document/RAVAvidirError.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Reader.h"

namespace document::PDFWriting {

core::Bytes renderVisiblePDF(int pageCount, const SourceMap& source, std::span<const forms::NameDrawOp> ops,
                             const pdf::Reader& reader) {
  gfx::PdfBuilder builder;
  for (const auto& [key, value] : documentInformation(source)) builder.setInfo(key, value);
  const NameOpsByPage grouped = groupByPage(ops);
  const int available = reader.pageCount();
  for (int index = 0; index < pageCount && index < available; ++index) {
    // Declared outside the block so that drawing can go on after the reader's lock is released.
    gfx::Context* context = nullptr;
    {
      // The builder reads the reader's document while it starts the page.
      std::lock_guard lock(reader.lock());
      pdf_document* doc = reader.pdfDocumentUnlocked();
      pdf_obj* pageObject = nullptr;
      try {
        pageObject = reader.pageIndex().pageObject(doc, index);
      } catch (const mupdf::Error&) {
        // A page that cannot be loaded is left out and the rest go on, so later pages move up in
        // the result.
        continue;
      }
      if (!pageObject) continue;
      context = &builder.beginPage({doc, pageObject, {}});
    }
    drawNameOps(opsOfPage(grouped, index), *context);
    builder.endPage();
  }
  // Also reached when `pageCount` is zero or the reader has no pages.
  if (builder.pageCount() == 0) throw UserError(RAVAvidirError::unwritable);
  return builder.finish();
}

}  // namespace document::PDFWriting
