#include "app/PageCommands.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <exception>
#include <ranges>

#include "document/PDFFileDocument.h"
#include "document/PageOperations.h"
#include "document/PermissionSnapshot.h"
#include "document/RAVAvidirError.h"
#include "document/RegularFileContents.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace app::PageCommands {

namespace {

bool allowsAssembly(const document::PDFFileDocument& document) {
  return document::permissionSnapshot(*document.pdf()).allowsDocumentAssembly;
}

// The image as PNG, decoded by Qt (within its allocation limit): for formats MuPDF does not read.
std::optional<core::Bytes> pngThroughQt(const QString& path) {
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return core::Bytes(png.begin(), png.end());
}

}  // namespace

void rotateSelectedPages(document::PDFFileDocument& document, int delta) {
  if (!allowsAssembly(document)) return;
  pdf::Document& pdf = *document.pdf();
  for (const int index : document.selectedPageIndices()) {
    const auto page = pdf.page(index);
    if (!page) continue;
    // Into 0 ... 359 whatever the sign of the sum.
    page->setRotation(((page->rotation() + delta) % 360 + 360) % 360);
  }
  document.documentDidChange();
}

void deleteSelectedPages(document::PDFFileDocument& document) {
  if (!allowsAssembly(document)) return;
  pdf::Document& pdf = *document.pdf();
  // Highest first, so that a removal never moves a page still to go.
  for (const int index : document.selectedPageIndices() | std::views::reverse) {
    if (pdf.pageCount() >= 2 && index >= 0 && index < pdf.pageCount()) pdf.removePage(index);
  }
  const int current = std::min(document.currentPageIndex(), std::max(0, pdf.pageCount() - 1));
  document.setCurrentPageIndex(current);
  document.setSelectedPageIndices({current});
  document.documentDidChange();
}

void insertImagePage(document::PDFFileDocument& document, const QString& path) {
  if (!allowsAssembly(document)) return;
  pdf::Document& pdf = *document.pdf();
  const int index = std::max(0, std::min(pdf.pageCount(), document.currentPageIndex() + 1));
  if (const auto bytes = document::regularFileContents(path)) {
    try {
      pdf.insertImagePage(index, *bytes);
      document.documentDidChange();
      return;
    } catch (const std::exception&) {
      // Not a format MuPDF reads: Qt may.
    }
  }
  const auto png = pngThroughQt(path);
  if (!png) return;  // no image at all
  try {
    pdf.insertImagePage(index, *png);
  } catch (const std::exception&) {
    return;  // no page came of it: the document is as it was
  }
  document.documentDidChange();
}

void mergePDF(document::PDFFileDocument& document, const QString& path) {
  if (!allowsAssembly(document)) return;
  std::shared_ptr<pdf::Document> source;
  try {
    source = pdf::Document::openFile(QFile::encodeName(path).toStdString());
  } catch (const std::exception&) {
    throw document::UserError(document::RAVAvidirError::mergeFailed);
  }
  if (source->isLocked()) throw document::UserError(document::RAVAvidirError::locked);
  document::insertPages(*source, *document.pdf(), document.pdf()->pageCount());
  document.documentDidChange();
}

}  // namespace app::PageCommands
