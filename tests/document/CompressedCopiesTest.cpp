// The copies the program writes of an open document (the printable copy, extracted pages, exports with and
// without their choices) keep its images and font programs as the source stores them: the same filter and
// the same compressed bytes, never decoded and written out plain.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/DocumentWriting.h"
#include "document/PageOperations.h"
#include "document/PrintableCopy.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageAnnotations.h"
#include "platform/text/FontService.h"
#include "support/TestSupport.h"

namespace document {
namespace {

core::Bytes encoded(const QImage& image, const char* format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return core::Bytes(data.begin(), data.end());
}

QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) % 256));
  return image;
}

struct StoredStream {
  std::string filter;
  core::Bytes raw;      // as stored, decrypted
  core::Bytes decoded;  // with its filters undone
};

// A copy keeps a stream when it stores the same bytes with the same filter; one the source stores without a
// filter it may compress.
bool keeps(const std::vector<StoredStream>& copy, const StoredStream& source) {
  return std::any_of(copy.begin(), copy.end(), [&](const StoredStream& kept) {
    if (kept.filter == source.filter && kept.raw == source.raw) return true;
    return source.filter.empty() && kept.decoded == source.raw && kept.raw.size() <= source.raw.size();
  });
}

// The image or font program stored under that number, or nothing for any other object.
std::optional<StoredStream> storedImageOrFont(pdf_document* doc, int number) {
  const bool kind = mupdf::guarded([&](fz_context* ctx) {
    if (!pdf_obj_num_is_stream(ctx, doc, number)) return false;
    pdf_obj* object = pdf_load_object(ctx, doc, number);
    pdf_obj* subtype = pdf_dict_get(ctx, object, PDF_NAME(Subtype));
    const bool image = pdf_name_eq(ctx, subtype, PDF_NAME(Image));
    const bool font = pdf_dict_get(ctx, object, PDF_NAME(Length1)) != nullptr || pdf_name_eq(ctx, subtype, PDF_NAME(OpenType)) ||
                      pdf_name_eq(ctx, subtype, PDF_NAME(Type1C)) || pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType0C));
    pdf_drop_obj(ctx, object);
    return image || font;
  });
  if (!kind) return std::nullopt;
  StoredStream stream;
  stream.filter = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* object = pdf_load_object(ctx, doc, number);
    const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, object, PDF_NAME(Filter)));
    pdf_drop_obj(ctx, object);
    return name;
  });
  auto raw = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_load_raw_stream_number(ctx, doc, number); }));
  stream.raw.assign(raw.get()->data, raw.get()->data + raw.get()->len);
  auto decoded = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_load_stream_number(ctx, doc, number); }));
  stream.decoded.assign(decoded.get()->data, decoded.get()->data + decoded.get()->len);
  return stream;
}

std::shared_ptr<pdf::Document> opened(const core::Bytes& file, const std::string& password) {
  auto document = pdf::Document::open(file);
  if (document->isLocked()) {
    EXPECT_TRUE(document->unlock(password));
  }
  return document;
}

// Every image and font program of a file, as stored.
std::vector<StoredStream> imagesAndFonts(const core::Bytes& file, const std::string& password = "") {
  const auto document = opened(file, password);
  pdf_document* doc = document->pdfDocument();
  std::vector<StoredStream> found;
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, doc); });
  for (int number = 1; number < count; ++number)
    if (auto stream = storedImageOrFont(doc, number)) found.push_back(std::move(*stream));
  return found;
}

// The images and font programs the first page's contents draw: those its resources lead to.
std::vector<StoredStream> drawnByFirstPage(pdf::Document& document) {
  pdf_document* doc = document.pdfDocument();
  std::vector<pdf_obj*> pending{mupdf::guarded(
      [&](fz_context* ctx) { return pdf_dict_get_inheritable(ctx, document.page(0)->object(), PDF_NAME(Resources)); })};
  std::set<int> visited;
  std::vector<StoredStream> found;
  while (!pending.empty()) {
    pdf_obj* object = pending.back();
    pending.pop_back();
    const int number = mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, object); });
    if (number > 0 && !visited.insert(number).second) continue;
    if (number > 0)
      if (auto stream = storedImageOrFont(doc, number)) found.push_back(std::move(*stream));
    mupdf::guarded([&](fz_context* ctx) {
      // A form's own /Resources and every dictionary and array below.
      pdf_obj* resolved = pdf_resolve_indirect(ctx, object);
      const int length = pdf_is_dict(ctx, resolved) ? pdf_dict_len(ctx, resolved) : pdf_array_len(ctx, resolved);
      for (int i = 0; i < length; ++i) {
        pdf_obj* child = pdf_is_dict(ctx, resolved) ? pdf_dict_get_val(ctx, resolved, i) : pdf_array_get(ctx, resolved, i);
        if (pdf_is_dict(ctx, child) || pdf_is_array(ctx, child)) pending.push_back(child);
      }
    });
  }
  return found;
}

TEST(CompressedCopiesTest, CopiesKeepImagesAndFontsAsTheSourceStoresThem) {
  const std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(fontPath)) GTEST_SKIP() << "DejaVu Sans not installed";
  ASSERT_TRUE(text::FontService::registerFontFile(fontPath));
  // A page with a text box in an embedded face, a photograph and a drawing.
  auto made = pdf::Document::createBlank();
  auto box = pdf::Annotation::create("FreeText", gfx::Rect::fromEdges(72, 600, 400, 640));
  box->setFont({"DejaVuSans", 16});
  box->setContents("Привет, Zoë");
  made->page(0)->annotations().add(box);
  made->insertImagePage(1, encoded(gradient(160, 120), "JPG"));
  made->insertImagePage(2, encoded(gradient(90, 70), "PNG"));
  const auto source = pdf::Document::open(made->write());
  const std::vector<StoredStream> stored = imagesAndFonts(source->write());
  ASSERT_EQ(stored.size(), 3u);

  PDFWriting::Options flattened;
  flattened.flattenAnnotations = true;
  PDFWriting::Options protectedExport;
  protectedExport.userPassword = "Übung";
  const struct {
    const char* name;
    core::Bytes bytes;
    std::string password;
  } copies[] = {
      {"printable copy", PDFWriting::renderWithNameOps(*source, {}), ""},
      {"extracted pages", extractPages({0, 1, 2}, *source)->write(), ""},
      {"export", PDFWriting::exportDocument(*source, {}, {}), ""},
      {"flattened export", PDFWriting::exportDocument(*source, {}, flattened), ""},
      {"protected export", PDFWriting::exportDocument(*source, {}, protectedExport), "Übung"},
  };
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.name);
    const std::vector<StoredStream> kept = imagesAndFonts(copy.bytes, copy.password);
    for (const StoredStream& stream : stored) {
      EXPECT_TRUE(keeps(kept, stream)) << stream.filter << " stream of " << stream.raw.size() << " bytes";
    }
  }
}

// Real files: every image and font program the first page's contents draw is in its printable copy as stored.
TEST(CompressedCopiesTest, PrintableCopiesOfTheCorpusKeepWhatThePagesDraw) {
  RAV_REQUIRE_CORPUS();
  int checked = 0;
  for (const testsupport::Row& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string& name = row.at("file");
    if (row.at("encryption_qpdf") != "not encrypted" || name.starts_with("gen-dmg")) continue;
    SCOPED_TRACE(name);
    const core::Bytes bytes = testsupport::readBytes(testsupport::corpusFile(name));
    std::shared_ptr<pdf::Document> source;
    try {
      source = pdf::Document::open(bytes);
    } catch (const std::exception&) {
      continue;
    }
    const core::Bytes copy = PDFWriting::renderWithNameOps(*source, {});
    const std::vector<StoredStream> drawn = drawnByFirstPage(*source);
    const std::vector<StoredStream> kept = imagesAndFonts(copy);
    for (const StoredStream& stream : drawn) {
      EXPECT_TRUE(keeps(kept, stream)) << stream.filter << " stream of " << stream.raw.size() << " bytes";
    }
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace document
