#pragma once
// The sidebar pane of the thumbnail column: it holds the thumbnail strip (a scrolling list) and fills the
// column.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>


class QVBoxLayout;

namespace app {

class ThumbnailSidebarPane final : public QWidget {
  Q_OBJECT
 public:
  // Starts with an empty list as its strip.
  explicit ThumbnailSidebarPane(QWidget* parent = nullptr);

  QAbstractScrollArea* strip() const { return strip_; }
  // Takes `strip` in place of the one before, which is deleted.
  void setStrip(QAbstractScrollArea* strip);

 private:
  QVBoxLayout* layout_;
  QPointer<QAbstractScrollArea> strip_;
};

}  // namespace app
