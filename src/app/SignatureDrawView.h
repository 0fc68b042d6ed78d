#pragma once
// Where the user draws a signature: the strokes drawn so far (SignatureCanvas) and the white pad that turns
// mouse presses, moves and releases into them and paints them (SignatureDrawView).

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "platform/gfx/Path.h"

namespace app {

class SignatureCanvas : public QObject {
  Q_OBJECT
 public:
  using Stroke = std::vector<QPointF>;  // in the pad's coordinates, y down

  const std::vector<Stroke>& strokes() const { return strokes_; }
  const std::optional<Stroke>& current() const { return current_; }

  void beginStroke(QPointF point);
  void extendStroke(QPointF point);
  // The stroke under way joins the finished ones.
  void endStroke();
  void clear();

  // The finished strokes as the stored signature keeps them: y up in a pad `padHeight` tall, so that what
  // was drawn at the pad's top comes out on top where the signature is placed.
  std::vector<gfx::Path> storedPaths(double padHeight) const;

 signals:
  // The finished strokes changed (a stroke ended, or all were cleared).
  void changed();

 private:
  std::vector<Stroke> strokes_;
  std::optional<Stroke> current_;
};

class SignatureDrawView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kStrokeWidth = 2.2;
  static constexpr double kCornerRadius = 8;

  explicit SignatureDrawView(SignatureCanvas* canvas, QWidget* parent = nullptr);
  SignatureCanvas* canvas() const { return canvas_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<SignatureCanvas> canvas_;
};

}  // namespace app
