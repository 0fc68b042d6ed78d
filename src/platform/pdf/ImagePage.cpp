// Pages made from an image file: the image fills a page of its own pixel size, stored compressed.

#include <QImage>

#include <cstring>
#include <string>

#include "platform/core/Numbers.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/EncodedStream.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/ImageXObject.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

// Looks at the signature only. Whatever passes goes to MuPDF as it is, with no second attempt
// through Qt.
bool isJpeg(core::ByteView bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The bytes are copied into a MuPDF buffer, so the image does not depend on the caller's memory.
// The image holds its own reference to the buffer, which is why the local one is dropped on
// success and on failure alike.
mupdf::ImageRef imageFromBytes(core::ByteView bytes) {
  return mupdf::ImageRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_buffer* data = fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size());
    fz_image* image = nullptr;
    fz_try(ctx) image = fz_new_image_from_buffer(ctx, data);
    fz_always(ctx) fz_drop_buffer(ctx, data);
    fz_catch(ctx) fz_rethrow(ctx);
    return image;
  }));
}

// MuPDF keeps JPEG data compressed and writes it out unchanged as a DCTDecode stream.
pdf_obj* addJpeg(pdf_document* doc, core::ByteView bytes) {
  // Held outside the guarded call, so the image is released even when adding it fails.
  const mupdf::ImageRef image = imageFromBytes(bytes);
  fz_image* picture = image.get();
  return mupdf::guarded([&](fz_context* ctx) { return pdf_add_image(ctx, doc, picture); });
}

// The pixels of a format Qt has no reader for here (TIFF among others), through MuPDF's decoders.
QImage decodedByMuPdf(core::ByteView bytes) {
  mupdf::ImageRef image;
  // Data MuPDF does not recognise gives a null image, which the caller reports. Errors in the
  // later pixel decoding are not caught here and pass on as they are.
  try {
    image = imageFromBytes(bytes);
  } catch (const mupdf::Error&) {
    return {};
  }
  fz_image* picture = image.get();
  auto pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_pixmap* decoded = fz_get_pixmap_from_image(ctx, picture, nullptr, nullptr, nullptr, nullptr);
    // Grey, CMYK and other pixmaps are converted, as the Qt formats below hold RGB. The original
    // is dropped whether the conversion succeeds or throws.
    if (fz_colorspace_is_rgb(ctx, fz_pixmap_colorspace(ctx, decoded))) return decoded;
    fz_pixmap* rgb = nullptr;
    fz_try(ctx) rgb = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
    fz_always(ctx) fz_drop_pixmap(ctx, decoded);
    fz_catch(ctx) fz_rethrow(ctx);
    return rgb;
  }));
  const fz_pixmap* pix = pixmap.get();
  // MuPDF's samples with alpha are premultiplied, as Qt's premultiplied format.
  QImage result(pix->w, pix->h, pix->alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
  // Copied row by row because the strides can differ: Qt pads rows to 4 bytes, so 5 RGB pixels
  // take 15 bytes of data but 16 in the QImage.
  for (int y = 0; y < pix->h; ++y)
    std::memcpy(result.scanLine(y), pix->samples + std::size_t(y) * std::size_t(pix->stride), std::size_t(pix->w) * pix->n);
  return result;
}

// Qt goes first and MuPDF takes what Qt cannot load. The result is never null: when both fail,
// this throws.
QImage decoded(core::ByteView bytes) {
  QImage image;
  if (image.loadFromData(bytes.data(), int(bytes.size())) && !image.isNull()) return image;
  image = decodedByMuPdf(bytes);
  if (image.isNull()) throw std::runtime_error("the image could not be read");
  return image;
}

// Must run inside guarded code, since it rethrows MuPDF errors. The caller owns the returned
// reference; the local dictionary reference is dropped on both ways out.
pdf_obj* addImageXObject(fz_context* ctx, pdf_document* doc, const ImageXObject& image) {
  pdf_obj* dict = pdf_new_dict(ctx, doc, 10);
  pdf_obj* added = nullptr;
  fz_try(ctx) {
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put_int(ctx, dict, PDF_NAME(Width), image.width);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Height), image.height);
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), image.bitsPerComponent);
    if (!image.palette.empty()) {
      pdf_obj* indexed = pdf_dict_put_array(ctx, dict, PDF_NAME(ColorSpace), 4);
      pdf_array_push(ctx, indexed, PDF_NAME(Indexed));
      pdf_array_push(ctx, indexed, PDF_NAME(DeviceRGB));
      // An Indexed colour space takes the highest index, not the number of colours: 768 palette
      // bytes are 256 triples, so 255.
      pdf_array_push_int(ctx, indexed, static_cast<int64_t>(image.palette.size() / 3) - 1);
      pdf_array_push_drop(ctx, indexed,
                          pdf_new_string(ctx, reinterpret_cast<const char*>(image.palette.data()), image.palette.size()));
    } else {
      pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), image.colors == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
    }
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    if (image.pngPredictors) {
      pdf_obj* parms = pdf_dict_put_dict(ctx, dict, PDF_NAME(DecodeParms), 4);
      // With 15, the filter is read from the byte in front of each row. Colors, BitsPerComponent
      // and Columns give the reader the row length: 100 RGB pixels of 8 bits are 300 bytes plus
      // that filter byte. Wrong values would shift the rows that follow.
      pdf_dict_put_int(ctx, parms, PDF_NAME(Predictor), 15);
      pdf_dict_put_int(ctx, parms, PDF_NAME(Colors), image.colors);
      pdf_dict_put_int(ctx, parms, PDF_NAME(BitsPerComponent), image.bitsPerComponent);
      pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), image.width);
    }
    // The recursion writes the mask as an image of its own before the picture that refers to it.
    if (image.softMask) pdf_dict_put_drop(ctx, dict, PDF_NAME(SMask), addImageXObject(ctx, doc, *image.softMask));
    added = mupdf::addEncodedStream(ctx, doc, dict, image.data);
  }
  fz_always(ctx) pdf_drop_obj(ctx, dict);
  fz_catch(ctx) fz_rethrow(ctx);
  return added;
}

}  // namespace

// Stores the picture by one of three routes: JPEG data as it is, a suitable PNG's own rows, or
// decoded pixels deflated again. The routes meet in `xobject`, and the page size, drawing
// operators and resources are built from that alone.
std::shared_ptr<Page> Document::insertImagePage(int index, core::ByteView imageBytes) {
  mupdf::PdfObjRef xobject;
  if (isJpeg(imageBytes)) {
    xobject = mupdf::PdfObjRef::adopt(addJpeg(pdf_, imageBytes));
  } else {
    std::optional<ImageXObject> image = storedPng(imageBytes);
    if (!image) image = deflatedImage(decoded(imageBytes));
    xobject = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return addImageXObject(ctx, pdf_, *image); }));
  }
  pdf_obj* picture = xobject.get();
  // The size comes from the stored dictionary because the JPEG route has no ImageXObject to ask.
  const auto [width, height] = mupdf::guarded([&](fz_context* ctx) {
    return std::make_pair(pdf_dict_get_int(ctx, picture, PDF_NAME(Width)), pdf_dict_get_int(ctx, picture, PDF_NAME(Height)));
  });
  if (width <= 0 || height <= 0) throw std::runtime_error("the image is empty");
  // PDF draws an image into the unit square, so the matrix scales it to the page: 640 by 480
  // pixels give "640 0 0 480 0 0 cm", one unit per pixel.
  const std::string drawing = "q " + core::formatInteger(width) + " 0 0 " + core::formatInteger(height) +
                              " 0 0 cm /Im0 Do Q\n";
  auto resources = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = pdf_new_dict(ctx, pdf_, 1);
    fz_try(ctx) {
      pdf_obj* xobjects = pdf_dict_put_dict(ctx, dict, PDF_NAME(XObject), 1);
      // The key must match the name after the matrix in `drawing`. The dictionary takes its own
      // reference, so `xobject` still releases its one.
      pdf_dict_puts(ctx, xobjects, "Im0", picture);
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
