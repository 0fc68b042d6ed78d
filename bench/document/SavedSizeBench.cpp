// What a save adds to a file for the edits users make most, beside the same saved file rewritten by
// `qpdf --object-streams=generate` in the same run (the peer: how compact that content can be written).
// Goals (added_kB against limit_kB): one text box on a small page at most 60 KB; one field filled with letters
// in four scripts at most 60 KB (also on a form another program made, with and without a turned page), ten
// such fields at most 80 KB; a 26 KB, 1275 x 1650 PNG inserted as a page
// at most 1.5 times its bytes plus 20 KB; a JPEG its own bytes plus at most 20 KB. Each saved file is also
// checked with `qpdf --check` (qpdf_check 1 when it passes).
//
// With RAV_SAVED_SIZE_DIR set, the saved files are written there (text-box.pdf, ...) to be drawn by other
// readers and looked at.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <string>

#include "GeneratedForm.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageAnnotations.h"
#include "platform/text/Font.h"
#include "platform/text/FontService.h"
#include "support/TestSupport.h"

namespace {

using document::PDFFileDocument;

enum Edit { textBox, oneFieldFourScripts, tenFieldsFourScripts, scannedPng, photoJpeg, realForm, realFormTurnedPage };
constexpr const char* kNames[] = {"text-box",    "one-field",  "ten-fields",        "scanned-png",
                                  "photo-jpeg", "real-form", "real-form-turned"};

// Latin with diacritics, Greek, Cyrillic and Hebrew: none of them all in WinAnsi.
constexpr char16_t kFourScripts[] = u"Zoë Łódź Καλημέρα Привет שלום";

void ensureApplication() {
  if (QCoreApplication::instance()) return;
  // The scanned page is drawn with Qt's fonts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "document_saved_size_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

core::Bytes encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return core::Bytes(data.begin(), data.end());
}

// A scanned worksheet page at 150 dpi: grey, mostly white, lines of writing and rules, about 26 KB as PNG.
const core::Bytes& scannedWorksheetPng() {
  static const core::Bytes png = [] {
    QImage page(1275, 1650, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    QFont font("DejaVu Sans");
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(150, 180, "Worksheet 7: Fractions");
    font.setPixelSize(22);
    painter.setFont(font);
    for (int line = 0; line < 9; ++line) {
      const int y = 300 + line * 100;
      painter.drawText(150, y, QStringLiteral("%1. What is %2/%3 of %4?").arg(line + 1).arg(line % 4 + 1).arg(line % 5 + 2).arg(12 * (line + 1)));
      painter.drawLine(700, y + 4, 1100, y + 4);
    }
    painter.end();
    return encoded(page, "PNG");
  }();
  return png;
}

// A photograph: smooth colour with fine detail, as a camera's JPEG.
const core::Bytes& photoJpegBytes() {
  static const core::Bytes jpeg = [] {
    QImage photo(1024, 768, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x)
        photo.setPixel(x, y, qRgb((x / 4 + (x * y) % 13) % 256, (y / 3 + (x ^ y) % 17) % 256, ((x + y) / 8) % 256));
    return encoded(photo, "JPG", 85);
  }();
  return jpeg;
}

struct Scenario {
  std::unique_ptr<PDFFileDocument> document;
  double limitKB = 0;
};

Scenario edited(Edit edit) {
  Scenario made;
  if (edit == oneFieldFourScripts || edit == tenFieldsFourScripts) {
    const int fields = edit == oneFieldFourScripts ? 1 : 10;
    made.document = PDFFileDocument::initWithData(benchdocument::generatedForm(fields, 400, fields));
    forms::FieldValues values;
    for (int k = 0; k < fields; ++k) values[QStringLiteral("f%1").arg(k)] = QString::fromUtf16(kFourScripts) + QString::number(k);
    made.document->mergeFieldValues(values);
    made.limitKB = fields == 1 ? 60 : 80;
    return made;
  }
  if (edit == realForm || edit == realFormTurnedPage) {
    // A form another program made, with fonts of its own; after a turned page the live document's update
    // carries the value's appearance and the form writer's follows it.
    made.document = PDFFileDocument::initWithData(testsupport::readBytes(testsupport::corpusFile("gen-lo-form.pdf")));
    made.document->mergeFieldValues({{"FullName", QString::fromUtf16(kFourScripts)}});
    if (edit == realFormTurnedPage) {
      made.document->pdf()->page(0)->setRotation(90);
      made.document->documentDidChange(std::set<int>{0});
    }
    made.limitKB = 60;
    return made;
  }
  // A small page, as a one-page worksheet.
  made.document = PDFFileDocument::initWithData(pdf::Document::createBlank()->write());
  pdf::Document& pdf = *made.document->pdf();
  if (edit == textBox) {
    // As the editor's text tool makes it: the system font.
    auto box = pdf::Annotation::create("FreeText", {72, 600, 300, 40});
    box->setFont({text::FontService::systemFont(14).postScriptName(), 14});
    box->setContents("Name: Maria Lopez, class 4b");
    pdf.page(0)->annotations().add(box);
    made.limitKB = 60;
  } else {
    const core::Bytes& image = edit == scannedPng ? scannedWorksheetPng() : photoJpegBytes();
    pdf.insertImagePage(1, image);
    made.limitKB = edit == scannedPng ? 1.5 * double(image.size()) / 1e3 + 20 : double(image.size()) / 1e3 + 20;
  }
  made.document->documentDidChange();
  return made;
}

// The peer: the same file as qpdf writes it with object streams; 0 when qpdf fails.
std::size_t peerSize(const std::string& path, const std::string& out) {
  const auto result = testsupport::run({"qpdf", "--object-streams=generate", path, out});
  return result.exitCode == 0 || result.exitCode == 3 ? testsupport::readBytes(out).size() : 0;
}

void BM_SavedSize(benchmark::State& state) {
  ensureApplication();
  const auto edit = static_cast<Edit>(state.range(0));
  if ((edit == realForm || edit == realFormTurnedPage) && !testsupport::corpusDir()) {
    state.SkipWithError("the corpus is not available");
    return;
  }
  Scenario scenario = edited(edit);
  const std::size_t original = scenario.document->templateData().size();
  core::Bytes saved;
  for (auto _ : state) {
    const PDFFileDocument::SaveSnapshot snapshot = scenario.document->makeSaveSnapshot();
    saved = PDFFileDocument::serializedData(snapshot).flattened();
    benchmark::DoNotOptimize(saved.data());
  }
  testsupport::TempDir dir;
  const std::string path = dir.file("saved.pdf");
  testsupport::writeBytes(path, saved);
  if (const char* folder = std::getenv("RAV_SAVED_SIZE_DIR"))
    testsupport::writeBytes(std::string(folder) + "/" + kNames[edit] + ".pdf", saved);
  const std::size_t peer = peerSize(path, dir.file("peer.pdf"));
  const auto check = testsupport::run({"qpdf", "--check", path});
  state.SetLabel(kNames[edit]);
  state.counters["original_kB"] = double(original) / 1e3;
  state.counters["added_kB"] = double(saved.size() - original) / 1e3;
  state.counters["limit_kB"] = scenario.limitKB;
  state.counters["within_limit"] = double(saved.size() - original) / 1e3 <= scenario.limitKB ? 1 : 0;
  state.counters["peer_kB"] = double(peer) / 1e3;
  state.counters["saved_over_peer"] = peer ? double(saved.size()) / double(peer) : 0;
  state.counters["qpdf_check"] = check.exitCode == 0 ? 1 : 0;
  if (edit == scannedPng || edit == photoJpeg)
    state.counters["image_kB"] = double((edit == scannedPng ? scannedWorksheetPng() : photoJpegBytes()).size()) / 1e3;
}

BENCHMARK(BM_SavedSize)
    ->ArgName("edit")
    ->DenseRange(textBox, realFormTurnedPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
