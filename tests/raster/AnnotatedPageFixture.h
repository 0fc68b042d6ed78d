#pragma once
// A one-page form written at test time for the annotation sorting: a 300 x 300 point page with "Page text"
// in its contents, a widget whose own appearance still shows its value (it replays), a widget whose stream
// shows an older value (it does not), and any further annotations, each filled with a colour of its own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/NameDrawOp.h"
#include "platform/core/Bytes.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"

namespace pdf {
class Document;
class Page;
}  // namespace pdf

namespace rastertest {

inline const gfx::Rect kReplayedWidget{50, 50, 100, 20};
inline const gfx::Rect kPlainWidget{50, 150, 100, 20};
inline const gfx::Rect kPageTextArea{15, 240, 80, 20};

struct ExtraAnnotation {
  std::string subtype;  // "Square", "FreeText"...
  gfx::Rect bounds;
  std::string entries;  // more dictionary entries, e.g. "/F 2" or "/NM (...)"
  gfx::Rgba fill = gfx::Rgba{1, 0, 0, 1};
};

std::string annotatedPagePdf(const std::vector<ExtraAnnotation>& extras);

struct AnnotatedPage {
  core::Bytes bytes;
  std::shared_ptr<pdf::Document> document;
  std::shared_ptr<pdf::Page> page;
};
// Opened as the live document, its replays prepared from its own bytes.
AnnotatedPage openAnnotatedPage(const std::vector<ExtraAnnotation>& extras = {});

// A name operation painting `text` in Helvetica 12 into the bounds; with `background`, the field is filled
// with it first, so that pixels tell whether the operation was painted.
forms::NameDrawOp nameOp(const gfx::Rect& bounds, const std::string& text = "Ada",
                         std::optional<gfx::Rgba> background = std::nullopt);

}  // namespace rastertest
