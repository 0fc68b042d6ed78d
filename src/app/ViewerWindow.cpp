#include "app/ViewerWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include "platform/core/Bytes.h"
#include "platform/core/Log.h"
#include "platform/pdf/Document.h"
#include "platform/ui/PageView.h"

namespace app {

namespace {
const char* const kNotAPdf = "This file is not a valid PDF.";
const char* const kLocked = "Password Protected PDF";
}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent)
    : QMainWindow(parent), stack_(new QStackedWidget(this)), view_(new ui::PageView), message_(new QLabel) {
  setWindowTitle("RAV Avidir");
  resize(1200, 800);
  view_->setDisplayMode(ui::DisplayMode::singlePage);
  view_->setBackgroundColor(QColor::fromRgbF(0.92f, 0.92f, 0.92f));
  view_->setAutoScales(true);
  message_->setAlignment(Qt::AlignCenter);
  message_->setStyleSheet("QLabel { background: #6e6e6e; color: white; font-size: 16px; }");
  stack_->addWidget(view_);
  stack_->addWidget(message_);
  setCentralWidget(stack_);
  stack_->setCurrentWidget(view_);
  view_->setFocus();
}

ViewerWindow::~ViewerWindow() = default;

QString ViewerWindow::message() const { return stack_->currentWidget() == message_ ? message_->text() : QString(); }

void ViewerWindow::showMessage(const QString& text) {
  view_->setDocument(nullptr);
  document_.reset();
  message_->setText(text);
  stack_->setCurrentWidget(message_);
}

void ViewerWindow::openFile(const QString& path) {
  setWindowTitle(QFileInfo(path).fileName() + " - RAV Avidir");
  std::shared_ptr<pdf::Document> document;
  try {
    document = pdf::Document::openFile(QFile::encodeName(path).toStdString());
  } catch (const pdf::FileUnreadableError&) {
    showMessage(QString("The file \"%1\" could not be opened.").arg(QFileInfo(path).fileName()));
    return;
  } catch (const pdf::NotAPdfError&) {
    showMessage(kNotAPdf);
    return;
  }
  if (document->isLocked()) {
    showMessage(kLocked);
    return;
  }
  if (document->pageCount() < 1) {
    showMessage(kNotAPdf);
    return;
  }
  document_ = document;
  view_->setDocument(document_);
  stack_->setCurrentWidget(view_);
  view_->setFocus();
}

}  // namespace app
