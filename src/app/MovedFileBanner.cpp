/*
 * Lays out a warning icon, a wrapping notice and a flat button in one tinted row. The banner does
 * not hide itself: a click only emits dismissed(), and the owner decides what follows.
 */
#include "app/MovedFileBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>


namespace app {

MovedFileBanner::MovedFileBanner(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("movedFileBanner"));
  // The object name in the selector keeps the tint off the child widgets. Alpha 38 of 255 is about
  // 15 percent.
  setStyleSheet(QStringLiteral("#movedFileBanner { background: rgba(255, 149, 0, 38); }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(8);
  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  row->addWidget(icon, 0, Qt::AlignTop);
  text_ = new QLabel;
  text_->setWordWrap(true);
  // Keeps a file name containing markup characters from being read as rich text.
  text_->setTextFormat(Qt::PlainText);
  row->addWidget(text_, 1);
  dismiss_ = new QPushButton(tr("Dismiss"));
  dismiss_->setFlat(true);
  row->addWidget(dismiss_, 0, Qt::AlignTop);
  connect(dismiss_, &QPushButton::clicked, this, &MovedFileBanner::dismissed);
}

void MovedFileBanner::setNotice(const QString& text) { text_->setText(text); }

QString MovedFileBanner::notice() const { return text_->text(); }

}  // namespace app
