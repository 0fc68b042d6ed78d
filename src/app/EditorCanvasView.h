#pragma once
// What the window's canvas controller drives: the editor view's calls it makes, one to one, so the controller
// can be run against a recording stand-in as well as the real view (`EditorPDFCanvasView`).


#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/EditorTool.h"
#include "forms/NameDrawOp.h"
#include "platform/gfx/Rgba.h"
#include "platform/pdf/TextSelection.h"

namespace pdf {
class Document;
class Page;
}  // namespace pdf

namespace editor {
class EditorPDFView;
}

namespace app {

// The view's callbacks, set together on every update.
struct EditorCanvasCallbacks {
  std::function<std::vector<forms::NameDrawOp>(pdf::Page&)> drawOpsForPage;
  std::function<void()> onAskForSignature;
  std::function<void()> onWidgetEditEnded;
  std::function<void(const QString&, const QString&)> onFieldFill;
  std::function<void(std::shared_ptr<pdf::Page>)> onEdit;
  std::function<void(std::shared_ptr<pdf::Page>)> onPageVisualChange;
  std::function<void(int)> onThumbnailNavigate;
  std::function<int()> thumbnailPageIndex;
  std::function<void(int)> onPageChange;
};

class EditorCanvasView {
 public:
  virtual ~EditorCanvasView() = default;

  // Single page, the 0.92 grey: what a new canvas starts with.
  virtual void prepare() = 0;
  virtual std::shared_ptr<pdf::Document> document() const = 0;
  virtual void setDocument(std::shared_ptr<pdf::Document> document) = 0;
  // The current page's index in the document shown; none without a document or a current page.
  virtual std::optional<int> currentDocumentPageIndex() const = 0;
  virtual void goToPage(int index) = 0;

  // Sets the tool; with the same tool only refreshes its cursor and mouse tracking.
  virtual void setTool(editor::EditorTool tool) = 0;
  virtual void setColors(const gfx::Rgba& markup, const gfx::Rgba& ink, double inkWidth) = 0;
  virtual void setLiveTextEnabled(bool on) = 0;
  virtual bool matchedRendering() const = 0;
  virtual void setMatchedRendering(bool on) = 0;
  virtual void setCallbacks(EditorCanvasCallbacks callbacks) = 0;
  virtual void setHighlightedSelections(std::vector<pdf::TextSelection> selections) = 0;

  virtual void setFitToWindow(bool on) = 0;
  virtual void setAutoScales(bool on) = 0;
  virtual void setScaleFactor(double scale) = 0;
  virtual void scheduleFitToWindow() = 0;
  virtual void applyFitToWindow() = 0;

  virtual void layoutDocumentView() = 0;
  virtual void publishDrawState() = 0;
  virtual void redisplayCurrentPage() = 0;
  // The raster cache's queued and running page work.
  virtual void cancelPageRequests() = 0;
  virtual void clearPendingMisses() = 0;

  // Called directly (never queued) whenever the current page or the scale changes, for as long as the view lives.
  virtual void observeChanges(std::function<void()> pageChanged, std::function<void()> scaleChanged) = 0;
};

// The real editor view; the adapter does not own it.
class EditorPDFCanvasView final : public EditorCanvasView {
 public:
  explicit EditorPDFCanvasView(editor::EditorPDFView& view) : view_(view) {}

  void prepare() override;
  std::shared_ptr<pdf::Document> document() const override;
  void setDocument(std::shared_ptr<pdf::Document> document) override;
  std::optional<int> currentDocumentPageIndex() const override;
  void goToPage(int index) override;
  void setTool(editor::EditorTool tool) override;
  void setColors(const gfx::Rgba& markup, const gfx::Rgba& ink, double inkWidth) override;
  void setLiveTextEnabled(bool on) override;
  bool matchedRendering() const override;
  void setMatchedRendering(bool on) override;
  void setCallbacks(EditorCanvasCallbacks callbacks) override;
  void setHighlightedSelections(std::vector<pdf::TextSelection> selections) override;
  void setFitToWindow(bool on) override;
  void setAutoScales(bool on) override;
  void setScaleFactor(double scale) override;
  void scheduleFitToWindow() override;
  void applyFitToWindow() override;
  void layoutDocumentView() override;
  void publishDrawState() override;
  void redisplayCurrentPage() override;
  void cancelPageRequests() override;
  void clearPendingMisses() override;
  void observeChanges(std::function<void()> pageChanged, std::function<void()> scaleChanged) override;

 private:
  editor::EditorPDFView& view_;
};

}  // namespace app
