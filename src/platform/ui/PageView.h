#pragma once
// The page view: shows a document's pages, scrolls and zooms them, turns pages, and selects and copies text.
// The page editor derives from it and takes over page drawing, mouse and keys through the virtual members.
//
// Coordinates: view coordinates are the viewport's (logical pixels, y down, origin at its top-left corner);
// document coordinates are the same units over the whole scrolled area; page space is a page's PDF user
// space (points, y up, as written in the file). The scale factor is view units per point.
//
// Drawing: each visible page has a backing image at the device's pixel scale, produced through drawPage and
// drawPagePost only when it is missing, the scale or pixel ratio changed, or the page was invalidated;
// scrolling only copies backings. Backings are drawn in the background and the main thread never waits for
// one:
//  - On the main thread, when a page needs a backing, the view records what needs the live document (the
//    page's annotations and widgets, asking the skip predicate about each, and the program's overlays) as
//    display lists, and hands the page to its workers (at most cores - 1 threads, at least 1) with a
//    PageDrawing snapshot (PageDrawing.h). The page's contents are read on the worker from a reader copy
//    while the document is as opened, else recorded here from the live page.
//  - On a worker, drawPage then drawPagePost draw into a context on the new image. They may read the
//    PageDrawing, `page.stableID()`/`existingStableID()` and their own thread-safe state, nothing else of
//    the page, the document or the view; several pages are drawn at once, on different threads.
//  - Until the image arrives the page shows its older image scaled, else white paper with a frame. An image
//    for a page, scale or revision no longer wanted is dropped, and a page scrolled away cancels its work
//    (the drawing's cookie). A drawing that throws leaves the page as white paper, logged, and is not
//    retried until the page changes.
//  - Selections, find highlights and the progress line are painted on the main thread over the images.
// A subclass whose hooks read its own members calls stopDrawing() first thing in its destructor.
//
// Memory: after 2 s without input or scrolling, backings and recordings of pages that are neither visible
// nor next to a visible page go; at a memory-pressure notice at once.
//
// Notifications: each signal fires once per change of what it reports, after the operation that changed it,
// and never when nothing changed.

#include <QAbstractScrollArea>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMarginsF>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/MemoryPressureSource.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Context.h"
#include "platform/pdf/PageBoxes.h"
#include "platform/pdf/TextSelection.h"
#include "platform/ui/DocumentLayout.h"
#include "platform/ui/PageBackingStore.h"
#include "platform/ui/PageDisplayLists.h"
#include "platform/ui/PageDrawing.h"
#include "platform/ui/PageGeometry.h"
#include "platform/ui/TextHit.h"

class QPainter;

namespace pdf {
class Annotation;
class Document;
class Page;
class Widget;
}  // namespace pdf

namespace ui {

class DrawingWorkers;
class ReaderCopies;
class TextGathering;

class PageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit PageView(QWidget* parent = nullptr);
  ~PageView() override;

  // --- document
  const std::shared_ptr<pdf::Document>& document() const { return document_; }
  // Shows another document (nullptr: none), from its first page. Setting the shown document again does
  // nothing.
  virtual void setDocument(std::shared_ptr<pdf::Document> document);

  // --- display
  DisplayMode displayMode() const { return mode_; }
  void setDisplayMode(DisplayMode mode);
  pdf::Box displayBox() const { return displayBox_; }  // crop box by default
  void setDisplayBox(pdf::Box box);
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor& color);
  QMarginsF pageMargins() const { return margins_; }  // around every page, in view units
  void setPageMargins(const QMarginsF& margins);

  // --- scale (view units per point)
  double scaleFactor() const { return scale_; }
  // Clamped to the limits; turns auto-scaling off. The centre of the viewport keeps its page point.
  void setScaleFactor(double scale);
  double minScaleFactor() const { return minScale_; }
  double maxScaleFactor() const { return maxScale_; }
  void setMinScaleFactor(double scale);
  void setMaxScaleFactor(double scale);
  // While on, the scale follows the fit scale whenever the view is laid out.
  bool autoScales() const { return autoScales_; }
  void setAutoScales(bool on);
  // The scale at which the current page fits the view (single page) or the widest page fits its width
  // (continuous), not clamped; 0 without pages.
  double scaleFactorForSizeToFit() const;
  // Multiplies the scale, keeping the page point under `anchor` (view coordinates) where it is.
  void zoom(double factor, QPointF anchor);
  // Device pixels per view unit of the screen the view is on.
  double backingScaleFactor() const { return pixelRatio_; }

  // --- pages
  int pageCount() const { return int(slots_.size()); }
  std::shared_ptr<pdf::Page> page(int index) const;
  int indexOf(const pdf::Page& page) const;  // -1 when the page is not shown here
  std::shared_ptr<pdf::Page> currentPage() const;
  int currentPageIndex() const { return current_; }  // -1 without pages
  // Makes the page current and scrolls its top into view. Out-of-range indices do nothing.
  void goToPage(int index);
  void goToPage(const pdf::Page& page);
  void goToFirstPage() { goToPage(0); }
  void goToLastPage() { goToPage(pageCount() - 1); }
  void goToNextPage() { goToPage(current_ + 1); }
  void goToPreviousPage() { goToPage(current_ - 1); }
  // Pages that show at least partly in the viewport, in page order.
  std::vector<std::shared_ptr<pdf::Page>> visiblePages() const;
  // One screen up or down; in single-page mode at the end of a page, the previous or next page.
  virtual void scrollPageUp();
  virtual void scrollPageDown();

  // --- geometry
  QPointF pageToView(gfx::Point point, const pdf::Page& page) const;
  QRectF pageToView(const gfx::Rect& rect, const pdf::Page& page) const;
  gfx::Point viewToPage(QPointF point, const pdf::Page& page) const;
  gfx::Rect viewToPage(const QRectF& rect, const pdf::Page& page) const;
  // The page under a view point; with `nearest`, the closest laid-out page when none is under it.
  std::shared_ptr<pdf::Page> pageAt(QPointF point, bool nearest = false) const;
  // The page's display box (clipped to its media box) in page space.
  gfx::Rect pageBounds(const pdf::Page& page) const;
  // The viewport's area in document coordinates.
  QRectF visibleRect() const;

  // --- drawing
  // Reads the pages again (count, boxes, rotation) and lays them out. Call after the page tree changed.
  void layoutDocumentView();
  // The page's look changed: its drawing is recorded again and its backing drawn again when next shown.
  void invalidatePage(const pdf::Page& page);
  // Only a part of the page (page space) changed.
  void invalidatePageRect(const pdf::Page& page, const gfx::Rect& rect);
  void invalidateAll();
  // Annotations of the file that the default page drawing leaves out: the predicate returns true to skip one.
  // It runs on the main thread while a page is recorded (it may read the live page and annotation); its
  // answer travels to the workers with the recording. Setting it records every page again.
  using AnnotationSkipPredicate = std::function<bool(const pdf::Page&, const pdf::Annotation&)>;
  void setAnnotationSkipPredicate(AnnotationSkipPredicate predicate);
  // Whether the default page drawing draws the page's annotations at all (on by default).
  bool displaysAnnotations(const pdf::Page& page) const;
  void setDisplaysAnnotations(const pdf::Page& page, bool on);
  // True while a page's image is being drawn or waits to be placed.
  bool isDrawing() const;
  // Lets go of what pages that are neither visible nor next to a visible page hold (backings, recordings,
  // contents lists). Runs by itself after 2 s without input or scrolling, and at a memory-pressure notice.
  void releaseHiddenPages();
  // The memory-pressure source the view listens to (one on the system's pressure, shared by every view, by
  // default); it must outlive the view.
  void setMemoryPressureSource(core::MemoryPressureSource* source);
  static core::MemoryPressureSource* sharedMemoryPressureSource();
  // Cancels the pages being drawn and a copy under way, and waits for the workers (a page stops at MuPDF's
  // next step); the next paint starts them again. Destructors of subclasses whose hooks use their members
  // call it first; the view's own does.
  void stopDrawing();
  // The number and bytes of the backings held, for memory tests and benchmarks.
  std::size_t backingCount() const { return backings_.count(); }
  std::size_t backingBytes() const { return backings_.bytes(); }
  // How much the drawn images of pages out of sight may hold before the oldest go (96 MiB unless set).
  void setBackingBudget(std::size_t bytes) { backings_.setBudget(bytes); }

  // --- text selection
  const pdf::TextSelection& currentSelection() const;
  void setCurrentSelection(pdf::TextSelection selection);
  void clearSelection() { setCurrentSelection({}); }
  // Marks every page selected without reading any text; the visible pages' marks show once their text has
  // been read on a worker. currentSelection() reads every page's text (on this thread) when first asked
  // after it; copy() and painting never ask.
  void selectAll();
  bool selectsAllPages() const { return allSelected_; }
  // The text between two page points, either page first, widened to words or lines when asked. With words or
  // lines and one point, the word or line at that point.
  pdf::TextSelection selectionBetween(const pdf::Page& fromPage, gfx::Point from, const pdf::Page& toPage,
                                      gfx::Point to,
                                      SelectionGranularity granularity = SelectionGranularity::characters);
  // Puts the selected text on the clipboard; nothing without a selection. Everything selected is gathered on
  // workers; past half a second the view shows a progress line, Escape cancels, and the clipboard gets the
  // text once it is complete.
  virtual void copy();
  bool isCopying() const { return gathering_ != nullptr; }
  void cancelCopy();
  // Selections shown highlighted (find results), separate from the current selection.
  const std::vector<pdf::TextSelection>& highlightedSelections() const { return highlights_; }
  void setHighlightedSelections(std::vector<pdf::TextSelection> selections);

  // --- filling the form's widgets in place (PageViewForms.cpp)
  // A click toggles a check box, chooses a radio button, selects a list box's option, or opens a combo box's
  // list over it (its text, for one that can be typed in); Space toggles the check box clicked last. Text
  // fields, push buttons and signatures are not filled here. Nothing changes in a read-only field, a locked
  // document, or one without the fill-forms permission.
  // A value chosen for a field, as the form keeps it: a check box "1" or "0", a radio group the on state of
  // the chosen button, a choice field the value its option writes (or the typed text).
  struct FieldFill {
    std::shared_ptr<pdf::Widget> widget;
    std::string value;
  };
  bool allowsFormFilling() const;
  // The list opened over a combo box; none when closed.
  QComboBox* openChoiceList() const { return choiceList_; }
  // The value a click at a view point would fill, without filling it; none when no fillable widget is there
  // (a combo box's value is chosen in its list).
  std::optional<FieldFill> fillAt(QPointF viewPoint) const;

 signals:
  // A copy's text reached the clipboard.
  void copyFinished();
  void documentChanged();
  void currentPageChanged(int index);
  void scaleChanged(double scale);
  void visibleRectChanged(const QRectF& rect);
  void backingScaleChanged(double pixelRatio);
  void selectionChanged();

 protected:
  // Draws a page into `context`, whose user space is the page's PDF user space and whose transform() maps it
  // to the backing's pixels. Runs on a drawing worker (see the top of this file for what it may read). The
  // default draws the page contents clipped to the display box, then each annotation of the file unless the
  // skip predicate said so, then the program's own overlays; no annotation at all when the page does not
  // display annotations (PageDrawing::drawDefault). Called only when the page's backing must be produced.
  // Long drawing checks drawing.isCancelled() or passes drawing.cookie to MuPDF. A throw leaves the page
  // white, logged.
  virtual void drawPage(pdf::Page& page, gfx::Context& context, const PageDrawing& drawing);
  // Draws over the page after drawPage, into the same backing, on the same worker; the default draws nothing.
  virtual void drawPagePost(pdf::Page& page, gfx::Context& context, const PageDrawing& drawing);

  // Called after every relayout, when the pages' places are up to date.
  virtual void didLayout();

  // Applies a value chosen in the page. The default writes it into the widget and draws the page again;
  // the editor's view sends it through its document's form state instead.
  virtual void fillFormField(const FieldFill& fill);
  // The check box, radio button or choice field a click at a view point fills; none under a text field,
  // push button or signature, or where no widget is.
  std::shared_ptr<pdf::Widget> fillableWidgetAt(QPointF viewPoint) const;
  // A left press on a widget filled in place: fills it or opens its list; true when it was one.
  bool pressFormWidget(QMouseEvent* event);
  // Space on the check box or radio button clicked last; true when used.
  bool keyFormWidget(QKeyEvent* event);

  // Called by drawPage on its worker when it drew only `pagePart` (page space) of the page and left the rest
  // blank: the view draws the page again once it shows more of it than that part.
  static void drewPart(const PageDrawing& drawing, const gfx::Rect& pagePart);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct DrawJob;
  // Why a page shows no current image: drawing it failed at this revision and scale.
  struct Failure {
    std::uint64_t revision = 0;
    double pixelScale = 0;
  };
  struct PageSlot {
    std::shared_ptr<pdf::Page> page;
    core::Uuid id;
    PageGeometry geometry;
    int documentIndex = -1;  // the page's index in the document when the pages were read
  };
  // What the signals last reported. Documents and pages by identity: a new one may take a freed one's address.
  struct Reported {
    std::optional<core::Uuid> document;
    std::optional<core::Uuid> page;
    int pageIndex = -1;
    double scale = 1;
    double pixelRatio = 1;
    QRectF visibleRect;
    std::uint64_t selectionRevision = 0;
  };
  // Batches notifications: signals go out when the outermost scope ends.
  class ChangeScope {
   public:
    explicit ChangeScope(PageView* view);
    ~ChangeScope();
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

   private:
    PageView* view_;
  };
  struct DragAnchor {
    std::shared_ptr<pdf::Page> page;
    gfx::Point point;
  };

  // document, scale and notifications (PageView.cpp)
  void readPages();
  void applyAutoScale();
  void updatePixelRatio();
  void setScaleKeeping(double scale, std::optional<QPointF> anchor);
  void emitChanges();

  // layout and coordinates (PageViewLayout.cpp)
  // Lays the pages out again; the page point under `anchor` (view coordinates) stays where it was.
  void relayout(std::optional<QPointF> anchor = std::nullopt);
  LayoutInput layoutInput(QSizeF viewport) const;
  void updateScrollBars();
  void scrollTo(QPointF documentPoint);
  QPointF scrollOffset() const;
  QPointF viewportCentre() const;
  std::optional<PagePlacement> placement(int index) const;
  int slotIndex(const pdf::Page& page) const;
  void followCurrentPageAfterScroll();

  // drawing (PageViewPainting.cpp)
  std::uint64_t revisionOf(const core::Uuid& page) const;
  void bumpRevision(const core::Uuid& page);
  void paintPage(QPainter& painter, int index, const QRect& exposed);
  // Paints the page's older image scaled into its place, else white paper with a frame.
  void paintStandIn(QPainter& painter, int index, const PagePlacement& placed, const PageBacking* older);
  // Selection and find marks over the pages painted (`shown`, by index), and nowhere else.
  void paintSelections(QPainter& painter, const std::vector<int>& shown);
  void paintCopyProgress(QPainter& painter);
  void trimBackings();

  // background drawing (PageViewDrawJobs.cpp)
  // The page's backing when it is current for the view; else asks for one (unless asked already or failed).
  // `viewportDevice`: the viewport in device pixels from the page's top-left corner.
  PageBacking* currentBacking(int index, const QRect& viewportDevice);
  void requestDrawing(int index, const QRect& region, bool part);
  PageDrawing snapshot(int index);
  void runDrawJob(std::shared_ptr<DrawJob> job);
  void placeDrawing(const std::shared_ptr<DrawJob>& job);
  bool stillWanted(const DrawJob& job) const;
  // Cancels the work of pages not in `shown` (by index), and all of it for an empty list.
  void cancelDrawingExcept(const std::vector<int>& shown);
  bool readersServe() const;

  // memory (PageViewMemory.cpp)
  void restartIdleTimer();
  std::unordered_set<core::Uuid> visibleAndNeighbours(bool neighbours) const;

  // selection (PageViewSelection.cpp)
  std::shared_ptr<const pdf::PageText> pageText(int index) const;
  void selectAt(QPointF viewPoint, SelectionGranularity granularity);
  // Every page's text as a selection, read on this thread: what currentSelection() is after select all.
  void materialiseSelectAll() const;
  // The whole-page runs of the shown pages whose text the workers have read, asking for the others.
  pdf::TextSelection shownPagesSelected(const std::vector<int>& shown);
  void copyFinishedWith(std::string text);

  // form filling (PageViewForms.cpp)
  std::optional<FieldFill> fillFor(const std::shared_ptr<pdf::Widget>& widget, gfx::Point pagePoint) const;
  void openChoiceList(const std::shared_ptr<pdf::Widget>& widget);
  void closeChoiceList();

  // input (PageViewInput.cpp)
  void scrollLines(int lines);
  void scrollColumns(int columns);
  bool atTop() const;
  bool atBottom() const;

  std::shared_ptr<pdf::Document> document_;
  std::vector<PageSlot> slots_;
  std::unordered_map<const pdf::Page*, int> slotOfPage_;
  DocumentLayout layout_;
  double layoutScale_ = 1;  // the scale layout_ was made at
  int current_ = -1;

  DisplayMode mode_ = DisplayMode::singlePage;
  pdf::Box displayBox_ = pdf::Box::crop;
  QColor background_{128, 128, 128};
  QMarginsF margins_{8, 8, 8, 8};
  double scale_ = 1;
  double minScale_ = 0.1;
  double maxScale_ = 10;
  bool autoScales_ = false;
  double pixelRatio_ = 1;

  // Set while the view moves its own scroll bars, so the current page is not taken from the scroll.
  int adjustingScroll_ = 0;
  int changeDepth_ = 0;
  Reported reported_;

  std::unordered_map<core::Uuid, std::uint64_t> revisions_;
  std::uint64_t revisionClock_ = 0;
  std::unordered_map<core::Uuid, bool> annotationDisplay_;
  AnnotationSkipPredicate skipAnnotation_;
  PageDisplayLists displayLists_;
  PageBackingStore backings_;

  std::unique_ptr<DrawingWorkers> workers_;
  std::shared_ptr<ReaderCopies> readers_;  // of the document shown, when it could be opened
  std::unordered_map<core::Uuid, std::shared_ptr<DrawJob>> drawing_;    // whole or region jobs, by page
  std::unordered_map<core::Uuid, std::shared_ptr<DrawJob>> redrawing_;  // dirty-part jobs, by page
  std::unordered_map<core::Uuid, Failure> failures_;
  QTimer idleTimer_;
  core::MemoryPressureSource* pressure_ = nullptr;

  // Text the workers read for select all's marks, by page; pages asked for are in the map with nullptr.
  std::unordered_map<core::Uuid, std::shared_ptr<const pdf::PageText>> workerTexts_;
  bool allSelected_ = false;
  mutable bool allMaterialised_ = false;
  std::unique_ptr<TextGathering> gathering_;
  std::uint64_t copyGeneration_ = 0;  // a copy's result is taken only while it is the latest
  QElapsedTimer copyStarted_;
  QTimer copyProgressTimer_;

  mutable pdf::TextSelection selection_;
  std::uint64_t selectionRevision_ = 0;
  std::vector<pdf::TextSelection> highlights_;
  std::optional<DragAnchor> dragAnchor_;
  // The check box or radio button clicked last; held, since a page hands out an annotation object only
  // while someone holds it. Let go with the document.
  std::shared_ptr<pdf::Widget> focusedWidget_;
  QPointer<QComboBox> choiceList_;
  QElapsedTimer lastDoubleClick_;
  QPointF lastDoubleClickPoint_;
};

}  // namespace ui
