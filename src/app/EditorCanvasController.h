#pragma once
// Keeps a window's editor view in step with the window: after any change of the window's view state, of the
// settings or of the document, one update pass per event-loop turn pushes the tool, colours, callbacks,
// highlights and zoom into the view, swaps the document, follows navigation requests and redraws after edits.
// The pages the user turns to go back to the document, the last of any 0.2 s burst only.
//
// Closures given to the view hold the document and this controller weakly: once either is gone they do
// nothing (the document's draw operations come back empty, its page index as 0).

#include <QColor>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/EditorCanvasView.h"
#include "app/PageZoom.h"
#include "editor/EditorTool.h"
#include "platform/core/MainThread.h"
#include "platform/pdf/TextSelection.h"

namespace document {
class PDFFileDocument;
}

namespace app {

// The window's state as the canvas shows it.
struct EditorCanvasState {
  QPointer<document::PDFFileDocument> document;
  editor::EditorTool tool = editor::EditorTool::select;
  QColor markupColor;
  QColor inkColor;
  double inkWidth = 2.0;
  std::vector<pdf::TextSelection> findHighlights;
  bool liveTextEnabled = false;
  PageZoom zoom = PageZoom::fit();
  std::uint64_t zoomEpoch = 0;
  std::function<void()> onAskForSignature;
};

class EditorCanvasController : public QObject {
  Q_OBJECT
 public:
  using StateSource = std::function<EditorCanvasState()>;

  // Drives `view` with the state `state` gives at each update; prepares the view, runs one update at once and
  // schedules a fit. The view behind the adapter must outlive the controller (the window destroys the
  // controller before its widgets).
  EditorCanvasController(std::unique_ptr<EditorCanvasView> view, StateSource state, QObject* parent = nullptr);
  ~EditorCanvasController() override;

  // The window's state changed: one update on the next event-loop turn, however often this is asked.
  void scheduleUpdate();
  // The update pass, now.
  void update();
  bool isUpdateScheduled() const { return updateScheduled_; }
  bool isApplying() const { return isApplying_; }

  // What the view has been brought up to.
  std::uint64_t lastGeneration() const { return lastGeneration_; }
  std::uint64_t lastNavigation() const { return lastNavigation_; }
  std::uint64_t lastFormRevision() const { return lastFormRevision_; }
  bool isPageReportPending() const { return pageRecordWork_.isPending(); }

 private:
  void follow(document::PDFFileDocument* document);
  void updateBody(const EditorCanvasState& state);
  void applyMatchedRendering();
  EditorCanvasCallbacks callbacks(const EditorCanvasState& state);
  void swapDocument();
  void navigate();
  void applyZoom(const EditorCanvasState& state);
  void applyDocumentCounters();
  void pageDidChange();
  void scaleDidChange();
  void schedulePageRecord(int index, QPointer<document::PDFFileDocument> document);

  std::unique_ptr<EditorCanvasView> view_;
  StateSource state_;
  EditorCanvasCallbacks callbacks_;  // as last set into the view

  QPointer<document::PDFFileDocument> document_;
  std::uint64_t lastGeneration_ = 0;
  std::uint64_t lastNavigation_ = 0;
  std::uint64_t lastFormRevision_ = 0;
  std::optional<PageZoom> lastZoom_;
  std::uint64_t lastZoomEpoch_ = 0;
  bool isApplying_ = false;
  bool observing_ = false;
  bool updateScheduled_ = false;
  core::Debounce pageRecordWork_;
};

}  // namespace app
