#include "app/ThumbnailSplit.h"

#include <QResizeEvent>
#include <QShowEvent>

#include <cmath>

#include "platform/core/Settings.h"

namespace app {

namespace {

// Half a pixel either way, so a width kept as a fraction still counts.
constexpr double kLeastKeptWidth = 179.5;
constexpr double kMostKeptWidth = 1200.5;
// The split's width, less its handle, before the initial width is worth applying.
constexpr double kWidthForInitialWidth = 580;

bool isKeepable(double width) { return width >= kLeastKeptWidth && width <= kMostKeptWidth; }

}  // namespace

ThumbnailSplit::ThumbnailSplit(QWidget* sidebar, QWidget* detail, QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  sidebar->setMinimumWidth(minimumSidebarWidth);
  sidebar->setMaximumWidth(maximumSidebarWidth);
  detail->setMinimumWidth(minimumDetailWidth);
  addWidget(sidebar);
  addWidget(detail);
  setChildrenCollapsible(false);
  setStretchFactor(0, 0);
  setStretchFactor(1, 1);
  connect(this, &QSplitter::splitterMoved, this, [this] { leadingColumnResized(!isApplyingWidth_); });
}

int ThumbnailSplit::leadingColumnWidth() const {
  if (count() == 0) return -1;
  if (sidebar()->isHidden()) return 0;
  return sidebar()->width();
}

std::optional<double> ThumbnailSplit::storedWidth() {
  const QVariant value = core::Settings::shared().value(widthSettingKey);
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  const double width = value.toDouble(&ok);
  if (!ok || !isKeepable(width)) return std::nullopt;
  return width;
}

double ThumbnailSplit::widthToShow() const {
  if (widthBeforeHide_) return *widthBeforeHide_;
  return storedWidth().value_or(defaultWidth);
}

void ThumbnailSplit::setShowsSidebar(bool shows) {
  if (appliedShowsSidebar_ == shows) return;
  appliedShowsSidebar_ = shows;
  if (sidebar()->isHidden() == !shows) return;
  if (!shows) {
    const int width = leadingColumnWidth();
    if (width >= kLeastKeptWidth) widthBeforeHide_ = width;
    sidebar()->hide();
    return;
  }
  isApplyingWidth_ = true;
  sidebar()->show();
  isApplyingWidth_ = false;
  applyWidth(widthToShow());
}

void ThumbnailSplit::applyWidth(double width) {
  if (count() < 2) return;
  isApplyingWidth_ = true;
  // The panes' limits hold the position within 180 to 1200 and the editor area at 360 at least.
  moveSplitter(int(std::lround(width)), 1);
  isApplyingWidth_ = false;
}

void ThumbnailSplit::applyInitialWidth() {
  if (didApplyInitialWidth_ || !window()->isVisible()) return;
  // Too narrow a split would squeeze the width; a later, wider layout applies it.
  if (width() + 0.5 < handleWidth() + kWidthForInitialWidth) return;
  didApplyInitialWidth_ = true;
  applyWidth(storedWidth().value_or(defaultWidth));
}

void ThumbnailSplit::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  applyInitialWidth();
}

void ThumbnailSplit::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  applyInitialWidth();
  // Only the window's own resizing is the user's; panels showing or hiding beside the split are not.
  const QSize windowSize = window()->size();
  const bool windowResized = lastWindowSize_.isValid() && windowSize != lastWindowSize_;
  lastWindowSize_ = windowSize;
  leadingColumnResized(windowResized);
}

void ThumbnailSplit::leadingColumnResized(bool liveResize) {
  // A column meant to be shown is never left hidden.
  if (!isApplyingWidth_ && appliedShowsSidebar_ == true && sidebar()->isHidden()) {
    isApplyingWidth_ = true;
    sidebar()->show();
    isApplyingWidth_ = false;
    applyWidth(widthToShow());
  }
  if (didApplyInitialWidth_ && !isApplyingWidth_ && liveResize) persistWidth();
}

void ThumbnailSplit::persistWidth() {
  if (isApplyingWidth_ || sidebar()->isHidden()) return;
  const int width = leadingColumnWidth();
  if (isKeepable(width)) core::Settings::shared().setValue(widthSettingKey, double(width));
}

}  // namespace app
