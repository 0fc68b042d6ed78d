#pragma once
// The document window's thumbnail column beside its editor area: a splitter whose leading pane (the sidebar)
// the user can drag between 180 and 1200 pixels wide, never narrower than leaves the editor area 360, and
// never collapsed by dragging. The width the user last dragged to (or last resized the window at) is kept in
// the settings and used by every window; widths the splitter sets itself are never kept.

#include <QSize>
#include <QSplitter>
#include <QString>

#include <optional>

namespace app {

class ThumbnailSplit final : public QSplitter {
  Q_OBJECT
 public:
  static inline const QString widthSettingKey = QStringLiteral("ravavidir.thumbnailColumnWidth");
  static constexpr int defaultWidth = 220;
  static constexpr int minimumSidebarWidth = 180;
  static constexpr int maximumSidebarWidth = 1200;
  static constexpr int minimumDetailWidth = 360;

  // Takes both widgets; the sidebar starts shown.
  ThumbnailSplit(QWidget* sidebar, QWidget* detail, QWidget* parent = nullptr);

  QWidget* sidebar() const { return widget(0); }
  QWidget* detail() const { return widget(1); }

  // Hides or shows the column; hiding remembers its width for the next showing.
  void setShowsSidebar(bool shows);
  // -1 without panes, 0 while hidden, else the column's width.
  int leadingColumnWidth() const;
  // The kept width when it is one the column can take (179.5 to 1200.5), else none.
  static std::optional<double> storedWidth();
  std::optional<int> widthBeforeHide() const { return widthBeforeHide_; }
  bool didApplyInitialWidth() const { return didApplyInitialWidth_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyInitialWidth();
  void applyWidth(double width);
  double widthToShow() const;
  void leadingColumnResized(bool liveResize);
  void persistWidth();

  bool didApplyInitialWidth_ = false;
  bool isApplyingWidth_ = false;
  std::optional<bool> appliedShowsSidebar_;
  std::optional<int> widthBeforeHide_;
  QSize lastWindowSize_;
};

}  // namespace app
