/*
 * Builds PDFs whose pages differ in the height of a black bar, swaps a page's contents in an open
 * document and counts dark rows in an image, so a bar's height tells which contents a render
 * shows. New pages and edits can share one source of stream text, barContents.
 */
#include "rastercache/BarPages.h"

#include <gtest/gtest.h>

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Page.h"
#include "support/PdfFromObjects.h"

namespace rastercache::testing {

std::string barContents(int barHeight) {
  // The width of 10000 points runs past any ordinary page, so the page box clips the bar and the
  // middle column is always covered.
  return "0 0 0 rg 0 0 10000 " + std::to_string(barHeight) + " re f\n";
}

std::string barPagesPdf(const std::vector<int>& barHeights, int width, int height) {
  const auto count = static_cast<int>(barHeights.size());
  // The empty entry keeps object 2's place until the list of kids is known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < count; ++i) {
    // Page i is object 3 + 2i and its stream 4 + 2i, so page 1 is object 5 with contents 6; the
    // two pushes below must keep that order.
    kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "] /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    const std::string stream = barContents(barHeights[static_cast<std::size_t>(i)]);
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return testsupport::pdfFromObjects(objects);
}

void replaceContents(pdf::Document& document, int pageIndex, const std::string& contents) {
  const auto page = document.page(pageIndex);
  ASSERT_TRUE(page);
  pdf_document* doc = document.pdfDocument();
  pdf_obj* pageObject = page->object();
  mupdf::guarded([&](fz_context* ctx) {
    fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(contents.data()),
                                                       contents.size());
    fz_try(ctx) {
      pdf_obj* stream = pdf_add_stream(ctx, doc, buffer, nullptr, 0);
      // The dictionary takes over the stream's reference, while the buffer stays ours to drop on
      // success and failure alike.
      pdf_dict_put_drop(ctx, pageObject, PDF_NAME(Contents), stream);
    }
    fz_always(ctx) fz_drop_buffer(ctx, buffer);
    fz_catch(ctx) fz_rethrow(ctx);
    return 0;
  });
}

int darkRows(const raster::RasterImage& image) {
  const auto bytes = image.bytes();
  // Halving before multiplying keeps the offset on a pixel's first byte: a width of 601 gives 300
  // * 4 = 1200.
  const std::int64_t middle = image.width() / 2 * 4;
  int rows = 0;
  for (int row = 0; row < image.height(); ++row) {
    const std::uint8_t* pixel = bytes.data() + row * image.bytesPerRow() + middle;
    if (pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128) ++rows;
  }
  return rows;
}

}  // namespace rastercache::testing
