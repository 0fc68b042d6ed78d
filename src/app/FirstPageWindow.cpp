/*
 * Opens a PDF through MuPDF and draws its first page into a label that otherwise carries a
 * message. openFile() keeps the document in document_, and resizeEvent() draws again from it for
 * as long as it is set. MuPDF calls go through mupdf::guarded, and their failures are caught here
 * as mupdf::Error and end in a message.
 */
#include "app/FirstPageWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/mupdf/Guard.h"

namespace app {

namespace {
const char* const kNotAPdf = "This file is not a valid PDF.";
}

FirstPageWindow::FirstPageWindow(QWidget* parent) : QMainWindow(parent), view_(new QLabel(this)) {
  setWindowTitle("RAV Avidir");
  resize(1200, 800);
  view_->setAlignment(Qt::AlignCenter);
  // A label showing a pixmap asks for at least the pixmap's size, which would keep the window from
  // being made smaller again.
  view_->setMinimumSize(1, 1);
  view_->setStyleSheet("QLabel { background: #6e6e6e; color: white; font-size: 16px; }");
  setCentralWidget(view_);
}

// The pixmap decides: showMessage() clears it before setting the text.
QString FirstPageWindow::message() const { return view_->pixmap().isNull() ? view_->text() : QString(); }

void FirstPageWindow::showMessage(const QString& text) {
  view_->setPixmap(QPixmap());
  view_->setText(text);
}

void FirstPageWindow::openFile(const QString& path) {
  setWindowTitle(QFileInfo(path).fileName() + " - RAV Avidir");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    showMessage(QString("The file \"%1\" could not be opened.").arg(QFileInfo(path).fileName()));
    return;
  }
  const QByteArray data = file.readAll();
  try {
    // The buffer is copied so that the document owns its bytes.
    fz_buffer* buffer = mupdf::guarded([&](fz_context* ctx) {
      return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data.constData()),
                                            size_t(data.size()));
    });
    // Takes over the reference just created, so it is dropped on every way out, exceptions
    // included. The stream and the document hold references of their own, which lets these local
    // ones go at the end of the block.
    mupdf::BufferRef bufferRef = mupdf::BufferRef::adopt(buffer);
    fz_stream* stream = mupdf::guarded([&](fz_context* ctx) { return fz_open_buffer(ctx, buffer); });
    mupdf::StreamRef streamRef = mupdf::StreamRef::adopt(stream);
    fz_document* doc = mupdf::guarded(
        [&](fz_context* ctx) { return fz_open_document_with_stream(ctx, "application/pdf", stream); });
    document_ = mupdf::DocumentRef::adopt(doc);
    const int pages = mupdf::guarded([&](fz_context* ctx) { return fz_count_pages(ctx, doc); });
    if (pages < 1) {
      // document_ is already set here, so it has to be cleared, or the next resize would try to
      // draw a page.
      document_.reset();
      showMessage(kNotAPdf);
      return;
    }
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "open failed: %s", error.what());
    document_.reset();
    showMessage(kNotAPdf);
    return;
  }
  renderFirstPage();
}

void FirstPageWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (document_) renderFirstPage();
}

void FirstPageWindow::renderFirstPage() {
  const qreal ratio = devicePixelRatioF();
  // Works in device pixels, so the page stays sharp on scaled screens.
  const QSize area = view_->size() * ratio;
  fz_document* doc = document_.get();
  try {
    fz_page* page = mupdf::guarded([&](fz_context* ctx) { return fz_load_page(ctx, doc, 0); });
    mupdf::PageRef pageRef = mupdf::PageRef::adopt(page);
    const fz_rect bounds = mupdf::guarded([&](fz_context* ctx) { return fz_bound_page(ctx, page); });
    // At least 1, so an empty page box does not divide by zero below.
    const float w = std::max(1.0f, bounds.x1 - bounds.x0), h = std::max(1.0f, bounds.y1 - bounds.y0);
    const float margin = 16 * float(ratio);
    // The tighter side wins. At ratio 1, a 612 x 792 page in a 1200 x 800 view gives min(1168 /
    // 612, 768 / 792), about 0.97. The lower bound holds when the view is smaller than its margins
    // and the result would be negative.
    const float scale = std::max(0.01f, std::min((area.width() - 2 * margin) / w, (area.height() - 2 * margin) / h));
    fz_pixmap* pix = mupdf::guarded([&](fz_context* ctx) {
      // The final 0 asks for no alpha, giving the three bytes a pixel that Format_RGB888 expects.
      return fz_new_pixmap_from_page(ctx, page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
    });
    mupdf::PixmapRef pixRef = mupdf::PixmapRef::adopt(pix);
    QImage image(pix->samples, pix->w, pix->h, int(pix->stride), QImage::Format_RGB888);
    // The image only borrows the samples, which pixRef frees at the end of the block, hence the
    // copy.
    QPixmap shown = QPixmap::fromImage(image.copy());
    shown.setDevicePixelRatio(ratio);
    // The text goes first, because setting a text on a label removes its pixmap.
    view_->setText(QString());
    view_->setPixmap(shown);
  } catch (const mupdf::Error& error) {
    qCWarning(lcDocument, "cannot draw the first page: %s", error.what());
    showMessage("The page could not be drawn.");
  }
}

}  // namespace app
