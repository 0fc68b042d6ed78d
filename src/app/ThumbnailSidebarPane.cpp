#include "app/ThumbnailSidebarPane.h"

#include <QAbstractScrollArea>
#include <QListView>
#include <QVBoxLayout>

namespace app {

ThumbnailSidebarPane::ThumbnailSidebarPane(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("thumbnailColumn"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setStrip(new QListView);
}

void ThumbnailSidebarPane::setStrip(QAbstractScrollArea* strip) {
  if (strip == strip_) return;
  delete strip_;
  strip_ = strip;
  if (strip_) layout_->addWidget(strip_, 1);
}

}  // namespace app
