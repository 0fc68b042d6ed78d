/*
 * Builds the password form and passes what is typed to the document's unlock. The button and
 * Return both end in unlock(), which shows the failure line or empties the field. The form neither
 * hides itself nor announces success; its owner has to notice that the document unlocked.
 */
#include "app/PasswordSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SheetStyle.h"
#include "document/PDFFileDocument.h"

namespace app {

PasswordSheet::PasswordSheet(document::PDFFileDocument* document, QWidget* parent)
    : QWidget(parent), document_(document) {
  setObjectName(QStringLiteral("passwordSheet"));
  setAutoFillBackground(true);
  setFixedWidth(420);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(16);
  stack->addWidget(sheetTitle(tr("Password Protected PDF")));
  auto* explanation =
      new QLabel(tr("This file is encrypted. RAV Avidir will unlock it only with the password you provide."));
  explanation->setWordWrap(true);
  explanation->setForegroundRole(QPalette::PlaceholderText);
  stack->addWidget(explanation);
  field_ = new QLineEdit;
  field_->setEchoMode(QLineEdit::Password);
  field_->setPlaceholderText(tr("Password"));
  stack->addWidget(field_);
  failure_ = new QLabel(tr("That password did not unlock the file."));
  failure_->setStyleSheet(QStringLiteral("color: red;"));
  failure_->setVisible(false);
  stack->addWidget(failure_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  unlock_ = new QPushButton(tr("Unlock"));
  unlock_->setDefault(true);
  // The field starts empty and textChanged has not fired yet, so the disabled state is set by
  // hand.
  unlock_->setEnabled(false);
  buttons->addWidget(unlock_);
  stack->addLayout(buttons);

  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { unlock_->setEnabled(!text.isEmpty()); });
  // Return in the field tries also an empty password; only the button waits for text.
  connect(field_, &QLineEdit::returnPressed, this, &PasswordSheet::unlock);
  connect(unlock_, &QPushButton::clicked, this, &PasswordSheet::unlock);
}

void PasswordSheet::unlock() {
  // The view passed below points into this array, so it has to stay alive through the call. The
  // explicit size keeps any embedded null character part of the password.
  const QByteArray password = field_->text().toUtf8();
  // Without a document the attempt counts as failed and shows the same line.
  const bool unlocked = document_ && document_->unlock(std::string_view(password.constData(), password.size()));
  failure_->setVisible(!unlocked);
  // Keeps the password from lingering in the field. Clearing also fires textChanged, which
  // disables the button again.
  if (unlocked) field_->clear();
}

void PasswordSheet::reset() {
  field_->clear();
  failure_->setVisible(false);
}

}  // namespace app
