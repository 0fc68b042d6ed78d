/*
 * Works out where a text box's editor sits on a rotated page, how far the page is scaled in the
 * view, and which part of the editor holds the text. Quarter turns swap width and height in the
 * first two.
 */
#include "editor/FreeTextEditorMetrics.h"

#include <algorithm>

namespace editor::FreeTextEditorMetrics {
namespace {

int reducedRotation(int rotation) {
  // The remainder keeps the sign in C++, so -90 stays -90 and needs 360 added to become 270.
  const int r = rotation % 360;
  return r < 0 ? r + 360 : r;
}

bool sidesSwap(int rotation) {
  const int r = reducedRotation(rotation);
  return r == 90 || r == 270;
}

}  // namespace

Frame editorFrame(int pageRotation, const gfx::Rect& rect) {
  const bool swap = sidesSwap(pageRotation);
  const double width = swap ? rect.height : rect.width;
  const double height = swap ? rect.width : rect.height;
  Frame result;
  // The frame keeps the rectangle's centre: at 90 degrees a 100 by 20 box becomes 20 by 100 around
  // the same point.
  result.frame = {rect.midX() - width / 2, rect.midY() - height / 2, width, height};
  switch (reducedRotation(pageRotation)) {
    case 90: result.rotation = -90; break;
    case 180: result.rotation = -180; break;
    case 270: result.rotation = -270; break;
    default: result.rotation = 0; break;
  }
  return result;
}

double scale(int pageRotation, const gfx::Size& pageSize, const gfx::Size& viewSize) {
  const double pageWidth = std::max(0.01, pageSize.width);
  const double pageHeight = std::max(0.01, pageSize.height);
  const bool swap = sidesSwap(pageRotation);
  const double horizontal = viewSize.width / (swap ? pageHeight : pageWidth);
  const double vertical = viewSize.height / (swap ? pageWidth : pageHeight);
  // When either ratio is 0.05 or less, the larger one is used instead of the average, and never
  // less than 0.05.
  if (horizontal > 0.05 && vertical > 0.05) return (horizontal + vertical) / 2;
  return std::max({horizontal, vertical, 0.05});
}

gfx::Rect textRect(AlignmentKind kind, double width, double height, double top, double inset) {
  const double w = width > 1 ? width : 1;
  const double h = height > 1 ? height : 1;
  const double i = std::max(0.0, inset);
  // Leaves at least 1 of height: with height 20, a top of 30 becomes 19.
  const double y = std::min(std::max(0.0, top), std::max(0.0, h - 1));
  const double textHeight = std::max(1.0, h - y);
  switch (kind) {
    case AlignmentKind::centre: {
      // The inset is taken from both sides, so a quarter is the limit: width 100 and inset 40 give
      // x 25 and width 50.
      const double x = std::min(i, w / 4);
      return {x, y, std::max(1.0, w - 2 * x), textHeight};
    }
    case AlignmentKind::right:
      return {0, y, std::max(1.0, w - std::min(i, w / 2)), textHeight};
    case AlignmentKind::left:
      break;
  }
  const double x = std::min(i, w / 2);
  return {x, y, std::max(1.0, w - x), textHeight};
}

}  // namespace editor::FreeTextEditorMetrics
