// Pages made from an image file: the image fills a page of its own pixel size.

#include <QImage>

#include <cstring>
#include <string>

#include "platform/core/Numbers.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

bool isJpeg(core::ByteView bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// MuPDF keeps JPEG data compressed and writes it out unchanged as a DCTDecode stream.
mupdf::ImageRef jpegImage(core::ByteView bytes) {
  return mupdf::ImageRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_buffer* data = fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size());
    fz_image* image = nullptr;
    fz_try(ctx) image = fz_new_image_from_buffer(ctx, data);
    fz_always(ctx) fz_drop_buffer(ctx, data);
    fz_catch(ctx) fz_rethrow(ctx);
    return image;
  }));
}

mupdf::ImageRef decodedImage(core::ByteView bytes) {
  QImage decoded;
  if (!decoded.loadFromData(bytes.data(), int(bytes.size())) || decoded.isNull())
    throw std::runtime_error("the image could not be read");
  const bool alpha = decoded.hasAlphaChannel();
  // MuPDF pixmaps with alpha hold premultiplied samples.
  const QImage rgb = decoded.convertToFormat(alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
  auto pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_pixmap(ctx, fz_device_rgb(ctx), rgb.width(), rgb.height(), nullptr, alpha ? 1 : 0);
  }));
  fz_pixmap* pix = pixmap.get();
  const size_t rowBytes = size_t(rgb.width()) * (alpha ? 4 : 3);
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(pix->samples + size_t(y) * size_t(pix->stride), rgb.constScanLine(y), rowBytes);
  return mupdf::ImageRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return fz_new_image_from_pixmap(ctx, pix, nullptr); }));
}

}  // namespace

std::shared_ptr<Page> Document::insertImagePage(int index, core::ByteView imageBytes) {
  mupdf::ImageRef image = isJpeg(imageBytes) ? jpegImage(imageBytes) : decodedImage(imageBytes);
  const int width = image.get()->w, height = image.get()->h;
  if (width <= 0 || height <= 0) throw std::runtime_error("the image is empty");
  const std::string drawing = "q " + core::formatInteger(width) + " 0 0 " + core::formatInteger(height) +
                              " 0 0 cm /Im0 Do Q\n";
  fz_image* picture = image.get();
  auto resources = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = pdf_new_dict(ctx, pdf_, 1);
    fz_try(ctx) {
      pdf_obj* xobjects = pdf_dict_put_dict(ctx, dict, PDF_NAME(XObject), 1);
      pdf_dict_puts_drop(ctx, xobjects, "Im0", pdf_add_image(ctx, pdf_, picture));
    }
    fz_catch(ctx) {
      pdf_drop_obj(ctx, dict);
      fz_rethrow(ctx);
    }
    return dict;
  }));
  auto contents = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(drawing.data()), drawing.size());
  }));
  return insertNewPage(index, gfx::Rect{0, 0, double(width), double(height)}, resources.get(), contents.get());
}

}  // namespace pdf
