#pragma once
// The yellow alignment guides of a text-box drag, over the editor's viewport. It never takes mouse events
// and lies under the chrome; each guide is drawn with a white halo so that it shows on any page.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "editor/FreeTextSnapping.h"

namespace pdf {
class Page;
}

namespace editor {

class EditorPDFView;

class AlignmentGuideOverlay final : public QWidget {
  Q_OBJECT
 public:
  explicit AlignmentGuideOverlay(EditorPDFView& owner);

  void setGuides(std::vector<FreeTextEditorMetrics::Guide> guides, const std::shared_ptr<pdf::Page>& page);
  const std::vector<FreeTextEditorMetrics::Guide>& guides() const { return guides_; }

  struct Stroke {
    double halo = 0;  // the white line under it
    double line = 0;
  };
  // Widths in view points at a device pixel ratio: 1.5 device pixels, 2.5 for a column guide, a pixel of halo
  // on each side.
  static Stroke strokeWidths(bool column, double pixelRatio);
  // The device pixel ratio the guides are drawn for: the window's, at least 1; 2 without a window.
  double guidePixelRatio() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<EditorPDFView> owner_;
  std::weak_ptr<pdf::Page> page_;
  std::vector<FreeTextEditorMetrics::Guide> guides_;
};

}  // namespace editor
