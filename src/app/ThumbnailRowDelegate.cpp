/*
 * Paints a row by hand over the style's item panel, from left to right: framed thumbnail, page
 * number, eye. The size hint and the painting add up the same insets and spacings, so a change to
 * one must be matched in the other. The image and the current-page flag are read from the model on
 * each paint, and no row state is kept here.
 */
#include "app/ThumbnailRowDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/ThemeIcon.h"
#include "app/ThumbnailListModel.h"

namespace app {

namespace {

constexpr int kEyeSize = 16;

// Scales the alpha the palette colour already has: 0.5 at opacity 0.3 gives 0.15.
QColor secondary(const QPalette& palette, double opacity) {
  QColor color = palette.color(QPalette::PlaceholderText);
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

}  // namespace

ThumbnailRowDelegate::ThumbnailRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), eye_(themeIcon(QStringLiteral("view-visible"))) {}

QSize ThumbnailRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Room for four digits whatever the row's number. If they take 28 pixels, the width is 10 + 56 +
  // 8 + 28 + 8 + 16 + 10 = 136; the height is 4 + 74 + 4 = 82.
  const int numberWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("0000"));
  return {kSideInset + kFrameWidth + kSpacing + numberWidth + kSpacing + kEyeSize + kSideInset,
          kRowPadding + kFrameHeight + kRowPadding};
}

QRectF ThumbnailRowDelegate::frameRect(const QRect& row) {
  return {double(row.left() + kSideInset), row.top() + (row.height() - kFrameHeight) / 2.0, double(kFrameWidth),
          double(kFrameHeight)};
}

QRectF ThumbnailRowDelegate::imageRect(const QRectF& frame, const QImage& image) {
  const QSizeF size = image.deviceIndependentSize();
  // An empty size has no aspect ratio to keep. Otherwise a 100 x 200 image in the 56 x 74 frame
  // becomes 37 x 74, with 9.5 pixels free on each side.
  if (size.isEmpty()) return frame;
  const QSizeF fitted = size.scaled(frame.size(), Qt::KeepAspectRatio);
  return {frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2, fitted.width(),
          fitted.height()};
}

void ThumbnailRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  item.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The selection's and the hover's background, as the style draws them.
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);

  // The view uses one painter for many rows, so font, pen and hints must not leak into the next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame = frameRect(option.rect);
  const QImage image = index.data(ThumbnailListModel::imageRole).value<QImage>();
  const QRectF shown = image.isNull() ? frame : imageRect(frame, image);
  QPainterPath outline;
  // Half a pixel inwards keeps the one-pixel outline inside the image's edge instead of straddling
  // it.
  outline.addRoundedRect(shown.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  if (image.isNull()) {
    painter->fillPath(outline, secondary(option.palette, 0.08));
  } else {
    // White paper under images with transparent parts.
    painter->fillRect(shown, Qt::white);
    painter->drawImage(shown, image);
  }
  painter->setPen(QPen(secondary(option.palette, 0.3), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(outline);

  const bool current = index.data(ThumbnailListModel::currentPageRole).toBool();
  QFont font = option.font;
  font.setWeight(current ? QFont::DemiBold : QFont::Normal);
  painter->setFont(font);
  const bool selected = option.state & QStyle::State_Selected;
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const int textLeft = int(frame.right()) + kSpacing;
  // Placed even when no eye is drawn, so the number keeps its room when the current page changes.
  // In a row 200 wide from 0, the eye starts at 199 - 10 - 16 = 173 and the text runs 91 pixels
  // from 74.
  const QRect eyeRect(option.rect.right() - kSideInset - kEyeSize, option.rect.center().y() - kEyeSize / 2,
                      kEyeSize, kEyeSize);
  const QRect textRect(textLeft, option.rect.top(), eyeRect.left() - kSpacing - textLeft, option.rect.height());
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
  if (current) eye_.paint(painter, eyeRect);
  painter->restore();
}

}  // namespace app
