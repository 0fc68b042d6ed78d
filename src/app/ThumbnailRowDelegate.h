#pragma once
// How a row of the thumbnail list looks: the page's thumbnail in a 56 x 74 frame (a light placeholder until
// the image is there), its one-based number, semibold on the current page, and an eye on the current page's
// row only.

#include <QIcon>
#include <QStyledItemDelegate>

namespace app {

class ThumbnailRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kFrameWidth = 56;
  static constexpr int kFrameHeight = 74;
  static constexpr int kRowPadding = 4;  // above and below
  static constexpr int kSpacing = 8;
  static constexpr int kSideInset = 10;
  static constexpr double kCornerRadius = 3;

  explicit ThumbnailRowDelegate(QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the thumbnail goes in a row, and where its image goes in that frame (scaled to fit, centred).
  static QRectF frameRect(const QRect& row);
  static QRectF imageRect(const QRectF& frame, const QImage& image);

 private:
  QIcon eye_;
};

}  // namespace app
