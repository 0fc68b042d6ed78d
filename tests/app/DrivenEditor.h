#pragma once
// A real editor view of its own, with a document, driven by a canvas controller from a state the test sets.

#include <QSize>

#include <memory>
#include <string_view>

#include "app/EditorCanvasController.h"
#include "app/EditorCanvasView.h"
#include "document/PDFFileDocument.h"
#include "editor/EditorPDFView.h"

namespace apptest {

struct DrivenEditor {
  std::unique_ptr<document::PDFFileDocument> document;
  editor::EditorPDFView view;
  app::EditorCanvasState state;
  std::unique_ptr<app::EditorCanvasController> controller;  // last, so it goes before the view it drives

  DrivenEditor(std::string_view bytes, app::PageZoom zoom, QSize size)
      : document(document::PDFFileDocument::initWithData(
            core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
    view.resize(size);
    state.document = document.get();
    state.zoom = zoom;
    controller = std::make_unique<app::EditorCanvasController>(std::make_unique<app::EditorPDFCanvasView>(view),
                                                               [this] { return state; });
  }
};

}  // namespace apptest
