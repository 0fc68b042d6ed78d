/*
 * Takes the place of the editor canvas in controller tests, drawing nothing and appending an entry
 * to a shared list for nearly every call. Setters for the document, page, live text and matched
 * rendering also store their value in the shared record, from which the getters answer. A test
 * keeps its own pointer to that record, so it can preset state, read the list and fire the stored
 * callbacks even after the view is gone. Page and scale changes call their observers before the
 * setter returns, so whatever the controller does in response is logged right after the call that
 * caused it.
 */
#pragma once
// A stand-in for the editor view that writes down each call the canvas controller makes, in order.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EditorCanvasView.h"
#include "platform/pdf/Document.h"

namespace apptest {

class RecordingCanvasView final : public app::EditorCanvasView {
 public:
  struct Shared {
    std::vector<std::string> calls;
    std::shared_ptr<pdf::Document> document;
    // Holds 0 from the start, but is reported only while there is a document.
    std::optional<int> currentIndex = 0;
    bool matched = true;
    bool liveText = false;
    app::EditorCanvasCallbacks callbacks;
    std::function<void()> pageChanged;
    std::function<void()> scaleChanged;

    // Compares whole entries, arguments included: "goToPage 3" is counted, while "goToPage" alone
    // matches none of the page changes.
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    // The calls whose names are in `names`, in order.
    std::vector<std::string> only(const std::vector<std::string>& names) const {
      std::vector<std::string> kept;
      for (const std::string& call : calls)
        if (std::find(names.begin(), names.end(), call) != names.end()) kept.push_back(call);
      return kept;
    }
  };

  // The record outlives the view (the controller owns the view).
  explicit RecordingCanvasView(std::shared_ptr<Shared> record) : record_(std::move(record)) {}

  void prepare() override { log("prepare"); }
  std::shared_ptr<pdf::Document> document() const override { return record_->document; }
  // Leaves the current index alone and announces no page change; a test that needs either has to
  // do it itself.
  void setDocument(std::shared_ptr<pdf::Document> document) override {
    log("setDocument");
    record_->document = std::move(document);
  }
  std::optional<int> currentDocumentPageIndex() const override {
    return record_->document ? record_->currentIndex : std::nullopt;
  }
  // As the real view, a page change is announced at once.
  void goToPage(int index) override {
    log("goToPage " + std::to_string(index));
    // Stored before the observer runs, so a listener that asks for the current page gets the new
    // one. The index is not checked against the document.
    record_->currentIndex = index;
    if (record_->pageChanged) record_->pageChanged();
  }
  void setTool(editor::EditorTool) override { log("tool"); }
  void setColors(const gfx::Rgba&, const gfx::Rgba&, double) override { log("colors"); }
  void setLiveTextEnabled(bool on) override {
    log("liveText");
    record_->liveText = on;
  }
  bool matchedRendering() const override {
    // Reading is logged too, so a test can tell whether the value was read before or after it was
    // changed. log() is not const, hence the direct push.
    const_cast<Shared&>(*record_).calls.push_back("readMatched");
    return record_->matched;
  }
  void setMatchedRendering(bool on) override {
    log(on ? "matched on" : "matched off");
    record_->matched = on;
  }
  void setCallbacks(app::EditorCanvasCallbacks callbacks) override {
    log("callbacks");
    record_->callbacks = std::move(callbacks);
  }
  void setHighlightedSelections(std::vector<pdf::TextSelection> selections) override {
    // Only the number of selections is kept, as in "highlights 3"; the selections themselves are
    // dropped.
    log("highlights " + std::to_string(selections.size()));
  }
  void setFitToWindow(bool on) override { log(on ? "fitToWindow on" : "fitToWindow off"); }
  void setAutoScales(bool on) override { log(on ? "autoScales on" : "autoScales off"); }
  void setScaleFactor(double scale) override {
    // std::to_string writes six decimals, so a scale of 1.5 is logged as "scale 1.500000". The
    // value is not stored anywhere else.
    log("scale " + std::to_string(scale));
    if (record_->scaleChanged) record_->scaleChanged();
  }
  void scheduleFitToWindow() override { log("scheduleFit"); }
  void applyFitToWindow() override { log("applyFit"); }
  void layoutDocumentView() override { log("layout"); }
  void publishDrawState() override { log("publish"); }
  void redisplayCurrentPage() override { log("redisplay"); }
  void cancelPageRequests() override { log("cancel"); }
  void clearPendingMisses() override { log("clearMisses"); }
  void observeChanges(std::function<void()> pageChanged, std::function<void()> scaleChanged) override {
    log("observe");
    // A later call replaces both observers, and an empty one is skipped when the change happens.
    record_->pageChanged = std::move(pageChanged);
    record_->scaleChanged = std::move(scaleChanged);
  }

 private:
  void log(std::string call) { record_->calls.push_back(std::move(call)); }
  std::shared_ptr<Shared> record_;
};

}  // namespace apptest
