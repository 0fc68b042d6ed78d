#pragma once
// The page view users read and mark up in, one per document window. It draws each page from the matched
// raster of the page's exact device pixel grid when the shared raster cache holds it, else from an older
// raster of the page scaled, else the plain annotated drawing; misses become page requests to the cache, and
// the page is drawn again when a raster arrives.
//
// Threads: the view lives on the main thread. drawPage runs on the page view's drawing workers; it reads the
// view only through the draw-state snapshot (drawStateLock), the miss table (missLock) and the stand-in log
// time (standInLogLock), and the cache only through its own narrow calls. No two of these locks are ever held
// together, and none while drawing. Everything that needs the main thread is posted there.
//
// The other platform's annotation-effect layers, its run-loop observer and its field-editor class switch have
// no counterpart here: our page drawing has no such layers, and the inline editor is an ordinary widget.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "editor/AnnotationColors.h"
#include "editor/EditorTool.h"
#include "editor/FreeTextEditStyle.h"
#include "editor/FreeTextSnapping.h"
#include "forms/NameDrawOp.h"
#include "forms/ReplayPlacements.h"
#include "platform/pdf/AnnotationTypes.h"
#include "platform/pdf/ObjectValue.h"
#include "platform/core/Clock.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/ui/PageView.h"
#include "platform/ui/UndoManager.h"
#include "raster/AnnotatedPageDrawing.h"
#include "raster/RasterScale.h"
#include "rastercache/MatchedRasterCache.h"



class QKeyEvent;
class QMouseEvent;

namespace pdf {
class Annotation;
class OverlayAnnotation;
}  // namespace pdf

namespace raster {
class RasterImage;
}

namespace editor {

class AlignmentGuideOverlay;
class FreeTextSelectionChrome;
class TurnedEditorHost;

class EditorPDFView final : public ui::PageView {
  Q_OBJECT
 public:
  // `cache` must outlive the view; its clock times the interaction pause and the log lines.
  explicit EditorPDFView(rastercache::MatchedRasterCache& cache, QWidget* parent = nullptr);
  // On the shared raster cache.
  explicit EditorPDFView(QWidget* parent = nullptr);
  // Cancels the pause, makes the cache forget the document shown and removes the window's input filter.
  ~EditorPDFView() override;

  rastercache::MatchedRasterCache& rasterCache() const { return cache_; }

  // --- set by the window (the canvas), read by the editing tools
  EditorTool tool() const { return tool_; }
  // Also sets the viewport's cursor and mouse tracking for the tool.
  void setTool(EditorTool tool);
  // The tool's cursor and mouse tracking again, without ending a drag in progress.
  void refreshToolCursor();
  gfx::Rgba markupColor = markupYellow;  // highlight, underline, strike-out
  gfx::Rgba inkColor = inkRed;          // freehand ink, new text boxes' text
  double inkWidth = 2.0;

  // Called on the main thread. onEdit: the annotations of a page changed (no page: unknown).
  std::function<void(std::shared_ptr<pdf::Page>)> onEdit;
  std::function<void(std::shared_ptr<pdf::Page>)> onPageVisualChange;
  std::function<void(int)> onPageChange;
  std::function<int()> thumbnailPageIndex;
  std::function<void(int)> onThumbnailNavigate;
  std::function<void()> onAskForSignature;
  std::function<void()> onWidgetEditEnded;
  // A check box, radio button or choice filled in the page: the field's name and its value as the form keeps
  // it. Set: the document's form state takes the value (in a "Fill Form" step); unset: the widget does.
  std::function<void(const QString& fieldName, const QString& value)> onFieldFill;
  // The name draw operations of a page; asked on the main thread when the draw state is published and when
  // a raster is requested.
  std::function<std::vector<forms::NameDrawOp>(pdf::Page&)> drawOpsForPage;

  // The document's undo history for the tools' changes; none: changes are made without undo (and still
  // reported through onEdit).
  void setUndoManager(ui::UndoManager* undoManager);
  ui::UndoManager* undoManager() const;

  // The thumbnail strip counts as focused for the page keys; a press or the wheel in an editor clears it.
  // One flag for the process, shared by every window.
  static inline bool thumbnailStripFocused = false;

  // --- the thumbnail strip (EditorThumbnailKeys.cpp)
  // The object name the thumbnail column gives its strip's scroll area.
  static inline const QString thumbnailStripIdentifier = QStringLiteral("RAVAvidirThumbnailStrip");
  // Every strip of the process, held weakly: a destroyed strip drops out. The thumbnail column adds its strip.
  static QList<QPointer<QWidget>>& thumbnailStrips();
  // The strip registered last.
  static inline QPointer<QWidget> currentThumbnailStrip;

  enum ThumbnailStep : int {
    thumbnailBack = 0,
    thumbnailForward = 1,
    thumbnailFirst = 2,
    thumbnailLast = 3,
    thumbnailNone = 4,
  };
  // Up: -1, Down: +1, only with none of Shift, Ctrl, Alt and Meta held (the keypad's flag does not count).
  static std::optional<int> arrowKeyDelta(const QKeyEvent& event);
  // The page keys whatever the modifiers, then the arrows, then Home and End without modifiers.
  static ThumbnailStep thumbnailKeyStep(const QKeyEvent& event);

  // Who has keyboard focus, as the page keys see it: inside an editor view, the thumbnail strip, a text input
  // (line edit, text edit, plain text edit; editable combo and spin boxes), anything else or nothing.
  enum class ResponderClass { editor = 0, thumbnailStrip = 1, textInput = 2, other = 3 };
  static ResponderClass classifyFirstResponder(QWidget* responder);
  // A widget about as wide as a registered strip of its window (no more than 8 wider) whose centre lies in that
  // strip grown by 4: a strip's own item view reached some other way.
  static bool overlapsThumbnailStrip(QWidget* view);
  // The widget itself or its nearest ancestor in the registry, else none.
  static QWidget* thumbnailStripAncestor(QWidget* view);

  // Steps through the thumbnails: goes to the page (an open inline edit committed first) and reports it through
  // onThumbnailNavigate. Steps less than 8 ms apart on the view's clock count once; a step past either end
  // beeps; Home and End where they already are, and any step that stays on the page, do nothing.
  void navigateThumbnails(ThumbnailStep step);

  // --- the window's input monitor (EditorWindowMonitor.cpp): sees each key and mouse press once, before any
  // widget of the window does. Events of another window than this view's pass on untouched.
  // A left or right press: decides whether the strip now counts as focused. The press always passes on.
  void handleMonitoredMouseDown(QWindow* window, const QMouseEvent& event);
  // From a press at a point in window coordinates.
  void noteClickForThumbnailFocus(QPointF windowPoint);
  // Whether a shown strip over 8 x 8, grown by 2, holds the point (window coordinates).
  static bool stripContainsWindowPoint(QWidget* strip, QPointF windowPoint);
  // The deepest widget of the window at the point (window coordinates), or none.
  static QWidget* hitTestWindow(QWidget* window, QPointF windowPoint);
  // A key press: true when it was used up here (a page turn or a thumbnail step).
  bool handleMonitoredKeyDown(QWindow* window, const QKeyEvent& event);
  // The window's focus chain leads into this view: the view or a descendant, where a text input counts only
  // when it is (or is inside) the open inline editor.
  bool keyEventTargetsEditor(QWindow* window) const;
  // Puts the window input filter on the view's current window (again); the thumbnail column asks for it once
  // its strip is in the window.
  void installWindowInputFilter();

  // The page view's copy, only when a document is shown and allows copying; otherwise the system beep.
  void copy() override;

  // --- page turning: the view shows one page at a time
  // Page Up: -1, Page Down: +1, whatever the modifiers; other keys: none.
  static std::optional<int> pageTurnDelta(const QKeyEvent& event);
  // Ends inline editing (committing it, selection cleared), then goes `delta` pages on, or beeps when there is
  // no such page.
  void turnPage(int delta);
  // The page-scrolling commands (and the page keys through them).
  void turnPageFromCommand(int delta) { turnPage(delta); }
  void goToPageAndReport(int index);
  void scrollPageUp() override { turnPageFromCommand(-1); }
  void scrollPageDown() override { turnPageFromCommand(+1); }

  // --- inline editing of text fields and text boxes
  // The topmost text field or text box under a page point; value overlays, notes and other widgets are passed
  // over.
  static std::shared_ptr<pdf::Annotation> topEditableAnnotation(pdf::Page& page, gfx::Point point);
  // Commits any open editor, then opens one over a text field or text box of a page; anything else: nothing.
  // A field's value overlays that meet it are taken off the page while it is edited.
  void beginInlineEditing(const std::shared_ptr<pdf::Annotation>& annotation);
  // Writes the editor's text back and closes it; the text-box selection is cleared either way.
  void commitInlineEditing();
  // Closes the editor without writing: a text box stays selected, a field shows its value overlays again.
  void cancelInlineEditing();
  // Places the editor over its annotation (after layout, scrolling and zooming).
  void positionInlineEditor();
  // The open editor (a line edit for a field, a text edit for a text box), or none.
  QWidget* inlineEditor() const { return widgetEditor_; }
  // Gives a text box a font: its /DA becomes defaultAppearanceString exactly, in a "Font" undo step whose undo
  // writes the old /DA back byte for byte and whose redo writes the new one again. The same face within 0.01
  // point: nothing. While the box is edited, the font panel's choices come here.
  void applyEditorFont(const std::shared_ptr<pdf::Annotation>& box, const std::string& postScriptName,
                       double pointSize);
  // Sets a text box's text with an "Edit Text" undo step (undo and redo alternate); the same text: nothing.
  void setFreeTextContents(const std::shared_ptr<pdf::Annotation>& annotation, const std::string& text);

  // The zoom follows the view size.
  bool fitToWindow = true;
  // Pages are drawn from matched rasters; publishDrawState makes a change count.
  bool acrobatMatchedRendering = true;

  // The editing state of the tools and the inline editor.
  std::weak_ptr<pdf::Annotation> editingWidget;  // the widget or text box edited inline
  std::weak_ptr<pdf::Annotation> selectedFreeText;
  std::optional<gfx::Rect> rubberBand;  // the text tool's dragged rectangle, page space
  gfx::Point dragStart;
  std::optional<gfx::Rect> resizeStartBounds;
  std::optional<gfx::Point> resizeStartPoint;
  std::optional<gfx::Rect> moveStartBounds;
  std::optional<gfx::Point> moveStartPoint;
  bool moveCursorPushed = false;
  bool freeTextRaiseScheduled = false;
  int freeTextRaiseAttempts = 0;
  int freeTextReparentsDuringLayout = 0;
  double lastThumbnailKeyUptime = std::numeric_limits<double>::lowest();

  // --- the selected text box: its chrome, moving and resizing it, snapping with guides
  // The sides a resize handle moves, named in page space (y up).
  enum class FreeTextEdge { minX, maxX, minY, maxY, minXminY, maxXminY, minXmaxY, maxXmaxY };
  std::optional<FreeTextEdge> resizeEdge;
  // The dragged box's baseline while a move or resize runs.
  std::optional<FreeTextEditorMetrics::BaselineStyle> dragSnapStyle;
  // What the dragged box snaps to, gathered when the drag begins.
  std::vector<FreeTextEditorMetrics::SnapTarget> alignmentTargets;
  // The text-line targets of one page, by the page's identity.
  struct TextLineSnaps {
    core::Uuid page;
    std::vector<FreeTextEditorMetrics::SnapTarget> targets;
  };
  std::optional<TextLineSnaps> cachedTextLineSnaps;
  QPointer<FreeTextSelectionChrome> freeTextChrome;
  QPointer<AlignmentGuideOverlay> alignmentGuideOverlay;

  // The text box edited inline, else the selected one.
  std::shared_ptr<pdf::Annotation> activeFreeText() const;
  void showFreeTextChrome();
  // Drops the selection and its chrome.
  void clearFreeTextSelection();
  // Places the chrome and its handles over the active box (after layout, scrolling, zooming, bounds changes).
  void positionFreeTextChrome();
  // Keeps the chrome the viewport's topmost child with the inline editor right below it: queued, at most 3
  // tries until the inline editor's next teardown.
  void scheduleFreeTextChromeRaise();
  bool freeTextChromeNeedsRaise() const;
  void raiseFreeTextChrome();

  // The drag is a press, move, release machine on the mouse grab of the widget pressed (the viewport or the
  // chrome): pending until the pointer is 4 points from the press, then moving; a resize runs from its press.
  // A grab lost to another widget, a hide or the window's deactivation finishes it as a release would.
  void trackFreeTextMove(QMouseEvent* press, QWidget* grabber);
  void trackFreeTextResizeFrom(FreeTextEdge edge, QMouseEvent* press, QWidget* grabber);
  // A move or release while a drag runs (from the widget holding the grab); false when none runs.
  bool freeTextDragMouseEvent(QMouseEvent* event);
  bool freeTextDragActive() const { return freeTextDrag_.has_value(); }
  // Finishes the drag under way as a release would.
  void endFreeTextDrag();
  void beginFreeTextMove(QMouseEvent* event);
  void finishFreeTextMove();
  void beginFreeTextResize(FreeTextEdge edge, QMouseEvent* event);
  void trackFreeTextResize(QMouseEvent* event);
  void finishFreeTextResize();
  // Sets a box's bounds live; with registerUndo a step of that name whose undo swaps the rectangles back.
  void setAnnotationBounds(const std::shared_ptr<pdf::Annotation>& annotation, bool registerUndo,
                           const QString& actionName, const gfx::Rect& rect);
  void restoreFreeTextBounds(const std::shared_ptr<pdf::Annotation>& annotation, const QString& actionName,
                             const gfx::Rect& rect);
  // Each of minX, minY, width and height within 0.05.
  static bool rectsNearlyEqual(const gfx::Rect& a, const gfx::Rect& b);
  static FreeTextEditorMetrics::MovingSides sidesMovedBy(FreeTextEdge edge);

  // Fills alignmentTargets: the page's other shown annotations, then its text lines (cached for the page).
  void alignmentSnapTargets(const std::shared_ptr<pdf::Annotation>& dragged, const std::shared_ptr<pdf::Page>& page);
  // The page's text lines in its crop box, at most 500.
  static std::vector<FreeTextEditorMetrics::SnapTarget> textLineSnapTargets(const std::shared_ptr<pdf::Page>& page);
  // The dragged rectangle snapped: a move without an edge, a resize by that handle; Ctrl turns snapping off.
  FreeTextEditorMetrics::SnapResult snapDraggedFrame(const gfx::Rect& rect, const pdf::Page& page,
                                                     Qt::KeyboardModifiers modifiers,
                                                     std::optional<FreeTextEdge> edge) const;
  void showAlignmentGuides(const std::vector<FreeTextEditorMetrics::Guide>& guides,
                           const std::shared_ptr<pdf::Page>& page);
  void hideAlignmentGuides();
  // The select tool's cursor at a viewport point: the closed hand while moving, the chrome's over it.
  Qt::CursorShape cursorForViewportPoint(QPointF point) const;

  // --- document
  // Shows another document; replacing it (by identity) makes the cache forget the old one.
  void setDocument(std::shared_ptr<pdf::Document> document) override;

  // --- live text: the page view's own drawing with the program's replays and names over it
  bool liveTextEnabled() const { return liveTextEnabled_; }
  void setLiveTextEnabled(bool on);
  // Every page of the document shown displays its annotations through the page view's drawing, or not.
  void setPagesDisplayAnnotations(bool on);

  // --- fit
  // Sets the scale to the fit scale when it is worth it (view over 40 x 40, fit over 0.05, off by more than
  // 0.02).
  void applyFitToWindow();
  // applyFitToWindow on the next main-loop turn and once more on the turn after.
  void scheduleFitToWindow();

  // --- drawing
  // Any thread. See the top of this file.
  void drawPage(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override;
  // Main thread (elsewhere it posts one publication): what the drawing threads may read of the view.
  void publishDrawState();
  // Any thread: one publication and redisplay on the main thread, however often it is asked before that.
  void schedulePublishDrawState();
  // Main thread: only the switches of the draw state.
  void publishDrawFlags();
  // Draws the current page again.
  void redisplayCurrentPage();
  // The page's visible part in page space grown by 16 points and clipped to `pageRect`; none when the page
  // shows less than 1 x 1 point.
  std::optional<gfx::Rect> visiblePageRect(const gfx::Rect& pageRect, const pdf::Page& page) const;

  // --- misses, requests, the interaction pause
  // Any thread: the page was to be drawn at the grid and its raster is missing.
  void recordPendingMiss(const core::Uuid& page, const raster::RasterScale::DeviceGrid& grid, pdf::Box displayBox);
  // Starts or extends the 0.2 s pause during which no page is drawn from matched rasters.
  void noteInteraction();
  bool suppressingMatchedRaster() const { return suppressingMatchedRaster_; }
  // Forgets every miss (the zoom or the page changed).
  void clearPendingMisses();

  struct PendingMiss {
    raster::RasterScale::DeviceGrid grid;
    pdf::Box displayBox = pdf::Box::crop;
    bool rendering = false;  // handed to the cache as a page request
  };
  std::optional<PendingMiss> pendingMiss(const core::Uuid& page) const;
  std::size_t pendingMissCount() const;

  // How often the whole draw state was published; for tests.
  std::uint64_t publicationCount() const { return publications_; }
  bool hasWindowInputFilter() const { return filteredWindow_ != nullptr; }

 protected:
  void didLayout() override;
  void fillFormField(const FieldFill& fill) override;
  bool event(QEvent* event) override;
  // The editing tools (EditorTools.cpp).
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // What the drawing threads know of a page.
  struct PageInfo {
    gfx::Rect bounds;              // in the display box, page space
    bool plainRotation = false;    // never drawn from a matched raster
    bool editing = false;          // holds the annotation edited inline
    std::vector<gfx::Rect> omitBounds;
    std::optional<gfx::Rect> visible;  // grown by 16 points, clipped to bounds
    std::vector<forms::NameDrawOp> ops;
    // The plain drawing: what the annotated drawing leaves out and draws over the contents. Annotations are
    // known by identity only, held weakly so that none is kept alive, or let go, off the main thread.
    std::set<std::weak_ptr<const pdf::Annotation>, std::owner_less<>> annotationsLeftOut;
    std::set<std::weak_ptr<const pdf::OverlayAnnotation>, std::owner_less<>> overlaysLeftOut;
    raster::PageRasterizer::AnnotatedPageTop top;
    // The live-text drawing: replays of widgets that no operation paints.
    std::vector<std::pair<forms::AppearanceReplay::Placement, gfx::Rect>> liveReplays;
  };
  using PageInfos = std::unordered_map<core::Uuid, std::shared_ptr<const PageInfo>>;
  struct RasterDrawSnapshot {
    bool enabled = false;
    bool suppressing = false;
    bool liveText = false;
    pdf::Box displayBox = pdf::Box::crop;
    std::optional<core::Uuid> documentID;  // the fonts' owner while drawing
    std::shared_ptr<const PageInfos> pages = std::make_shared<PageInfos>();
  };

  class WindowInputFilter;
  class FreeTextGrabWatch;  // ends a drag whose grab was lost
  friend class FreeTextSelectionChrome;
  class Tools;  // the editing tools' host: hands them this view, its tool, colours and callbacks

  // life cycle (EditorPDFView.cpp)
  void didReplaceDocument(const std::shared_ptr<pdf::Document>& previous);
  void enteredWindow();
  void leftWindow();
  void removeWindowInputFilter();
  void cancelTimers();

  // A press on a widget the page fills in place, with any tool; false when the press is not on one.
  bool formWidgetPress(QMouseEvent* event);

  // inline editing (EditorInlineEditing.cpp)
  QWidget* makeInlineEditor(pdf::Annotation& annotation, const QString& text);
  // The select tool's press on a text field or text box; false when the press is the page view's.
  bool selectToolPress(QMouseEvent* event, bool doubleClick);
  // The caret at a viewport point in the open editor, or the word there.
  void placeInlineCaret(QPointF viewportPoint, bool selectWord);
  QString inlineEditorText() const;
  // Removes the editor without writing anything; the selection is kept as `keepBox` (or cleared).
  void tearDownInlineEditor(const std::shared_ptr<pdf::Annotation>& keepBox);
  void takeValueOverlays(pdf::Page& page, const gfx::Rect& bounds);
  // After a box's font was written: its look, the open editor, the page, a "Font" step back to `previous`.
  void boxFontWritten(const std::shared_ptr<pdf::Annotation>& box, const std::optional<pdf::AnnotationFont>& previous,
                      const std::optional<pdf::ObjectValue>& previousAppearance);
  void restoreBoxFont(const std::shared_ptr<pdf::Annotation>& box, const std::optional<pdf::AnnotationFont>& font,
                      const std::optional<pdf::ObjectValue>& appearance);
  // The box editor's look from the box (its edit style), then its layout at the current zoom.
  void styleBoxEditor(pdf::Annotation& box);
  void layoutBoxEditor();
  // View units per page point for the box editor's font, from the page's shown size.
  double boxEditorScale() const;
  void restoreValueOverlays();

  // text-box drag (EditorFreeTextDrag.cpp)
  struct FreeTextDrag {
    enum class Phase { pending, moving, resizing };
    Phase phase = Phase::pending;
    QPointF pressGlobal;
    QPointer<QWidget> grabber;
  };
  // The box's new bounds on the page while a drag or an undo runs: drawn again, editor and chrome follow.
  void applyFreeTextBounds(const std::shared_ptr<pdf::Annotation>& box, const gfx::Rect& rect);
  // A page point under a mouse event, wherever the widget that got it lies.
  gfx::Point pagePointOf(const QMouseEvent& event, const pdf::Page& page) const;
  void startFreeTextDrag(FreeTextDrag::Phase phase, QMouseEvent* press, QWidget* grabber);
  // One step of a move: the box follows the pointer, snapped.
  void stepFreeTextMove(QMouseEvent* event);
  // The end of a move or resize that changed the box: one undo step back to `start`, and the edit reported.
  void finishFreeTextBoundsChange(const QString& actionName, const std::optional<gfx::Rect>& start);
  // The drag's fields, guides, targets and pushed cursor, dropped without an undo step (inline editor teardown).
  void abandonFreeTextDrag();
  // What a drag begins and ends with: the box's baseline and its targets; the cursor popped, the guides gone.
  void prepareFreeTextSnapping(const std::shared_ptr<pdf::Annotation>& box, const std::shared_ptr<pdf::Page>& page);
  void endFreeTextSnapping();
  // The view scale snapping measures its reach in.
  double snapScale(const pdf::Page& page) const;
  // The open inline editor as the viewport's child (its turning host on a rotated page); none when closed.
  QWidget* inlineEditorChild() const;

  // draw state (EditorDrawState.cpp)
  std::vector<std::shared_ptr<pdf::Page>> drawStatePages() const;
  PageInfo pageInfo(pdf::Page& page, const core::Uuid& id, const std::optional<core::Uuid>& editingPage,
                    const std::optional<gfx::Rect>& omitted);
  bool drawStateMatches(const pdf::Page& page, pdf::Box box, const gfx::Rect& bounds, const gfx::Rect& visible);
  RasterDrawSnapshot drawSnapshot() const;
  std::shared_ptr<pdf::Page> editingPage() const;
  bool coveredByNameOps(pdf::Page& page, const pdf::Annotation& annotation);

  // page drawing (EditorPageDrawing.cpp)
  void drawLiveText(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing, const PageInfo* info);
  bool drawMatched(const core::Uuid& id, const PageInfo& info, const raster::RasterScale::DeviceGrid& grid,
                   pdf::Box box, gfx::Context& context, const ui::PageDrawing& drawing);
  bool drawMatchedPieces(const core::Uuid& id, const PageInfo& info, const raster::RasterScale::DeviceGrid& grid,
                         pdf::Box box, gfx::Context& context, const ui::PageDrawing& drawing);
  // After a miss: records it, and draws the interim image when the lookup found one.
  bool drawAfterMiss(const core::Uuid& id, const raster::RasterScale::DeviceGrid& grid, pdf::Box box,
                     const rastercache::MatchedRasterCache::Lookup& found, gfx::Context& context);
  void drawPlain(gfx::Context& context, const ui::PageDrawing& drawing, const PageInfo* info);
  void logStandIn(const raster::RasterImage& image);

  // misses and refresh (EditorRasterMisses.cpp)
  std::optional<PendingMiss> takePendingMiss(const core::Uuid& page);
  void removePendingMiss(const core::Uuid& page);
  void fulfillPendingMisses(const core::Uuid& page);
  std::shared_ptr<pdf::Page> pageWithStableID(const core::Uuid& id) const;
  void pageViewInteracted(bool scaleChange);
  void matchedRasterReady();
  void pauseEnded();

  rastercache::MatchedRasterCache& cache_;

  EditorTool tool_ = EditorTool::select;
  QPointer<ui::UndoManager> undoManager_;
  std::unique_ptr<Tools> tools_;

  bool liveTextEnabled_ = false;
  bool suppressingMatchedRaster_ = false;
  bool applyingRasterRefresh_ = false;
  std::optional<core::Clock::TimerId> interactionWork_;
  std::unordered_set<core::Clock::TimerId> pruneTimers_;
  std::optional<gfx::Rect> lastVisibleRect_;
  bool rasterObserversInstalled_ = false;
  int layoutDepth_ = 0;
  std::uint64_t publications_ = 0;

  mutable std::mutex drawStateLock_;  // guards drawState_ and publishScheduled_
  RasterDrawSnapshot drawState_;
  bool publishScheduled_ = false;

  mutable std::mutex missLock_;  // guards pendingMisses_
  std::unordered_map<core::Uuid, PendingMiss> pendingMisses_;

  std::mutex standInLogLock_;  // guards standInLoggedAt_
  double standInLoggedAt_ = 0;

  QPointer<QWidget> widgetEditor_;  // a child of the viewport while open
  std::optional<FreeTextEditStyle> freeTextEditStyle_;  // while a text box is edited
  // A field's value overlays taken off its page while it is edited, for a cancel to put back.
  std::weak_ptr<pdf::Page> takenOverlaysPage_;
  std::vector<std::shared_ptr<pdf::OverlayAnnotation>> takenOverlays_;
  std::vector<std::shared_ptr<pdf::Annotation>> takenFileOverlays_;  // overlay annotations of the file
  QPointer<TurnedEditorHost> turnedEditorHost_;  // holds the box editor on a rotated page

  std::optional<FreeTextDrag> freeTextDrag_;
  QPointer<QObject> freeTextGrabWatch_;
  WindowInputFilter* inputFilter_;  // a child of the view
  QPointer<QWindow> filteredWindow_;
};

}  // namespace editor
