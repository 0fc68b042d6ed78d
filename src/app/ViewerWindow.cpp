/*
 * Shows one PDF in an editor view or, in the same place, a text saying why it cannot be shown.
 * openFile reads the whole file, builds a document from the bytes and checks it before the view
 * sees it. Both the good and the failed path go through showDocument, which is where the owned
 * document changes.
 */
#include "app/ViewerWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include "app/DocumentEditorSetup.h"
#include "document/PDFFileDocument.h"
#include "document/RAVAvidirError.h"
#include "editor/EditorPDFView.h"
#include "platform/core/Bytes.h"
#include "platform/pdf/Document.h"

namespace app {

namespace {
const char* const kNotAPdf = "This file is not a valid PDF.";
const char* const kLocked = "Password Protected PDF";
}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent)
    : QMainWindow(parent), stack_(new QStackedWidget(this)), view_(new editor::EditorPDFView), message_(new QLabel) {
  setWindowTitle("RAV Avidir");
  resize(1200, 800);
  view_->setBackgroundColor(QColor::fromRgbF(0.92f, 0.92f, 0.92f));
  setUpDocumentEditor(*view_, nullptr);
  message_->setAlignment(Qt::AlignCenter);
  message_->setStyleSheet("QLabel { background: #6e6e6e; color: white; font-size: 16px; }");
  stack_->addWidget(view_);
  stack_->addWidget(message_);
  setCentralWidget(stack_);
  stack_->setCurrentWidget(view_);
  view_->setFocus();
}

// Qt would delete the stack in the base class destructor, which runs after document_ has been
// destroyed.
ViewerWindow::~ViewerWindow() {
  // The view goes before the document it shows.
  delete stack_;
}

// The label keeps its last text while pages show, so the visible widget decides, not the text.
QString ViewerWindow::message() const { return stack_->currentWidget() == message_ ? message_->text() : QString(); }

void ViewerWindow::showMessage(const QString& text) {
  // Frees the previous document too, so fileDocument() is null while a message shows.
  showDocument(nullptr);
  message_->setText(text);
  stack_->setCurrentWidget(message_);
}

void ViewerWindow::showDocument(std::unique_ptr<document::PDFFileDocument> document) {
  // The view must switch first: the assignment below destroys the old document.
  setUpDocumentEditor(*view_, document.get());
  document_ = std::move(document);
}

void ViewerWindow::openFile(const QString& path) {
  setWindowTitle(QFileInfo(path).fileName() + " - RAV Avidir");
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    showMessage(QString("The file \"%1\" could not be opened.").arg(QFileInfo(path).fileName()));
    return;
  }
  const QByteArray read = file.readAll();
  const core::Bytes bytes(read.begin(), read.end());
  std::unique_ptr<document::PDFFileDocument> document;
  try {
    document = document::PDFFileDocument::initWithData(bytes);
  } catch (const document::UserError& error) {
    if (error.error() == document::RAVAvidirError::notAPDF)
      showMessage(kNotAPdf);
    else
      showMessage(QString("The file \"%1\" could not be opened.").arg(QFileInfo(path).fileName()));
    return;
  }
  // Returning here destroys the locked document without the view ever having it.
  if (document->isLocked()) {
    showMessage(kLocked);
    return;
  }
  if (document->pdf()->pageCount() < 1) {
    showMessage(kNotAPdf);
    return;
  }
  showDocument(std::move(document));
  // showDocument leaves the stack alone, so an earlier message would otherwise stay in front.
  stack_->setCurrentWidget(view_);
  view_->setFocus();
}

}  // namespace app
