#include "app/DocumentWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/CommandNames.h"
#include "app/ControlBar.h"
#include "app/DocumentEditorSetup.h"
#include "app/DocumentTitle.h"
#include "app/InspectorSidebar.h"
#include "app/LiveText.h"
#include "app/MenuBuilder.h"
#include "app/ThemeIcon.h"
#include "document/DocumentController.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"
#include "editor/AnnotationColors.h"
#include "editor/EditorPDFView.h"
#include "platform/core/Settings.h"
#include "platform/pdf/Document.h"
#include "platform/ui/CommandBus.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/PageView.h"
#include "platform/ui/UndoManager.h"

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcApp, RAVAVIDIR_APP_ID ".app")

constexpr int kInspectorMinimumWidth = 240;
constexpr int kInspectorIdealWidth = 280;
constexpr int kInspectorMaximumWidth = 360;

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setStyleSheet(QStringLiteral("color: palette(mid);"));
  return line;
}

}  // namespace

DocumentWindow::DocumentWindow(document::PDFFileDocument* document, document::DocumentController& controller,
                               ui::CommandBus& bus, QWidget* parent)
    : QMainWindow(parent),
      document_(document),
      controller_(controller),
      bus_(bus),
      undoManager_(std::make_unique<ui::UndoManager>()),
      markupColor_(QColor::fromRgbF(editor::markupYellow.r, editor::markupYellow.g, editor::markupYellow.b)),
      inkColor_(QColor::fromRgbF(editor::inkRed.r, editor::inkRed.g, editor::inkRed.b)) {
  resize(1200, 800);

  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  banner_ = new QLabel;  // the moved-file notice, while there is one
  banner_->setVisible(false);
  stack->addWidget(banner_);
  split_ = new QSplitter(Qt::Horizontal);
  split_->setChildrenCollapsible(false);
  thumbnailColumn_ = new QWidget;
  thumbnailColumn_->setObjectName(QStringLiteral("thumbnailColumn"));
  thumbnailColumn_->setMinimumWidth(120);
  split_->addWidget(thumbnailColumn_);
  split_->addWidget(makeEditorColumn());
  split_->setStretchFactor(1, 1);
  split_->setSizes({180, 1020});
  stack->addWidget(split_, 1);
  setCentralWidget(content);

  inspector_ = new QDockWidget(tr("Inspector"), this);
  inspector_->setObjectName(QStringLiteral("inspector"));
  inspector_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  showInspectorOfDocument();
  addDockWidget(Qt::RightDockWidgetArea, inspector_);
  resizeDocks({inspector_}, {kInspectorIdealWidth}, Qt::Horizontal);

  // Covers the window's content while the document is locked; the password form goes in here.
  passwordCover_ = new QWidget(this);
  passwordCover_->setObjectName(QStringLiteral("passwordCover"));
  passwordCover_->setAutoFillBackground(true);
  auto* coverLayout = new QVBoxLayout(passwordCover_);
  auto* coverText = new QLabel(tr("This PDF is password protected."));
  coverText->setAlignment(Qt::AlignCenter);
  coverLayout->addWidget(coverText);
  passwordCover_->setVisible(false);

  auto* toolbar = addToolBar(tr("Window"));
  toolbar->setObjectName(QStringLiteral("windowToolbar"));
  toolbar->setMovable(false);
  thumbnailsToggle_ = toolbar->addAction(themeIcon(QStringLiteral("view-sidebar-left")), tr("Thumbnails"));
  thumbnailsToggle_->setCheckable(true);
  connect(thumbnailsToggle_, &QAction::triggered, this, [this] { setShowThumbnails(!showThumbnails_); });

  canvas_->viewport()->installEventFilter(this);
  liveText_ = new LiveText(this);
  liveText_->setEnabled(settings::value(settings::enableLiveText));
  connect(liveText_, &LiveText::pageTextChanged, canvas_, [this] {
    canvas_->clearSelection();
    canvas_->viewport()->update();
  });
  connect(canvas_, &ui::PageView::currentPageChanged, liveText_, &LiveText::setCurrentPage);

  MenuBuilder::populate(*this);
  connect(&core::Settings::shared(), &core::Settings::changed, this, &DocumentWindow::settingChanged);
  connect(&bus_, &ui::CommandBus::posted, this,
          [this](const QString& name, const QVariant& object) { commandPosted(name, object); });

  attachDocument();
  stateChanged();
}

DocumentWindow::~DocumentWindow() = default;

QWidget* DocumentWindow::makeEditorColumn() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  controlBar_ = new ControlBar(*this);
  layout->addWidget(controlBar_);
  layout->addWidget(divider());
  findBar_ = new QWidget;  // the find bar, while find is shown
  findBar_->setObjectName(QStringLiteral("findBar"));
  findBar_->setVisible(false);
  layout->addWidget(findBar_);
  canvas_ = makeCanvas();
  layout->addWidget(canvas_, 1);
  return column;
}

editor::EditorPDFView* DocumentWindow::makeCanvas() {
  auto* view = new editor::EditorPDFView;
  view->setBackgroundColor(QColor::fromRgbF(0.92f, 0.92f, 0.92f));
  view->setUndoManager(undoManager_.get());
  return view;
}

void DocumentWindow::attachDocument() {
  connect(document_, &document::PDFFileDocument::changed, this, &DocumentWindow::documentChanged);
  connect(document_, &document::PDFFileDocument::editedChanged, this, &DocumentWindow::retitle);
  connect(document_, &document::PDFFileDocument::navigationGenerationChanged, this, [this] {
    if (canvas_->currentPageIndex() != document_->currentPageIndex()) canvas_->goToPage(document_->currentPageIndex());
  });
  connect(canvas_, &ui::PageView::currentPageChanged, document_, &document::PDFFileDocument::noteVisiblePage,
          Qt::UniqueConnection);
  showDocumentInCanvas();
  retitle();
}

void DocumentWindow::showDocumentInCanvas() {
  // A locked document shows no pages: the cover asks for its password.
  if (isLocked())
    canvas_->setDocument(nullptr);
  else
    setUpDocumentEditor(*canvas_, document_);
  applyToolState();
  liveText_->setDocument(isLocked() ? nullptr : document_);
  if (!isLocked()) canvas_->goToPage(document_->currentPageIndex());
  applyZoom(false);
  passwordCover_->setVisible(isLocked());
  placePasswordCover();
  controlBar_->refresh();
}

void DocumentWindow::replaceDocument(document::PDFFileDocument* document) {
  disconnect(document_, nullptr, this, nullptr);
  disconnect(canvas_, nullptr, document_, nullptr);
  // The steps of the document before act on objects that are gone.
  undoManager_->removeAllActions();
  document_ = document;
  showInspectorOfDocument();
  attachDocument();
}

void DocumentWindow::showInspectorOfDocument() {
  auto* sidebar = new InspectorSidebar(document_, undoManager_.get());
  sidebar->setMinimumWidth(kInspectorMinimumWidth);
  sidebar->setMaximumWidth(kInspectorMaximumWidth);
  delete inspector_->widget();
  inspector_->setWidget(sidebar);
}

void DocumentWindow::closeForGood() {
  closingForGood_ = true;
  close();
}

void DocumentWindow::documentChanged() {
  const bool shownLocked = canvas_->document() == nullptr;
  if (shownLocked != isLocked()) showDocumentInCanvas();  // unlocked: the pages come out from under the cover
  controlBar_->refresh();
}

bool DocumentWindow::isLocked() const { return document::permissionSnapshot(*document_->pdf()).isLocked; }

QString DocumentWindow::documentTitle() const {
  return app::documentTitle(controller_.filePath(document_), preservedDisplayName_, controller_.displayName(document_));
}

void DocumentWindow::setPreservedDisplayName(std::optional<QString> name) {
  preservedDisplayName_ = std::move(name);
  retitle();
}

void DocumentWindow::retitle() {
  setWindowTitle(documentTitle() + QStringLiteral("[*]"));
  // The edited mark is the document's own, never the undo history's: an undone fill leaves it edited.
  setWindowModified(document_->isEdited());
}

void DocumentWindow::setTool(editor::EditorTool tool) {
  tool_ = tool;
  stateChanged();
}

void DocumentWindow::setMarkupColor(const QColor& color) {
  markupColor_ = color;
  stateChanged();
}

void DocumentWindow::setInkColor(const QColor& color) {
  inkColor_ = color;
  stateChanged();
}

void DocumentWindow::setInkWidth(double width) {
  inkWidth_ = width;
  stateChanged();
}

void DocumentWindow::setShowThumbnails(bool on) {
  showThumbnails_ = on;
  stateChanged();
}

void DocumentWindow::setShowInspector(bool on) {
  showInspector_ = on;
  stateChanged();
}

void DocumentWindow::setShowFind(bool on) {
  showFind_ = on;
  stateChanged();
}

void DocumentWindow::setShowExport(bool on) {
  showExport_ = on;
  stateChanged();
}

void DocumentWindow::zoomIn() {
  zoom_ = zoom_.zoomedIn();
  applyZoom(false);
  stateChanged();
}

void DocumentWindow::zoomOut() {
  zoom_ = zoom_.zoomedOut();
  applyZoom(false);
  stateChanged();
}

void DocumentWindow::fitPage() {
  zoom_ = PageZoom::fit();
  ++zoomEpoch_;
  applyZoom(true);
  stateChanged();
}

void DocumentWindow::applyZoom(bool refit) {
  // The editor keeps fitting the page to the window until the user picks a zoom of their own.
  canvas_->fitToWindow = zoom_ == PageZoom::fit();
  if (const auto* custom = std::get_if<PageZoom::Custom>(&zoom_.value)) {
    canvas_->setAutoScales(false);
    canvas_->setScaleFactor(custom->scale);
  } else if (zoom_ == PageZoom::actual()) {
    canvas_->setAutoScales(false);
    canvas_->setScaleFactor(1.0);
  } else if (!canvas_->autoScales() || refit) {
    // On the next turn, once the layout the press may have started has settled.
    QTimer::singleShot(0, canvas_, [view = canvas_] {
      view->setAutoScales(false);
      view->setAutoScales(true);
    });
    canvas_->setAutoScales(true);
  }
}

void DocumentWindow::applyToolState() {
  const auto rgba = [](const QColor& color) {
    return gfx::Rgba{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
  };
  if (canvas_->tool() != tool_) canvas_->setTool(tool_);
  canvas_->markupColor = rgba(markupColor_);
  canvas_->inkColor = rgba(inkColor_);
  canvas_->inkWidth = inkWidth_;
}

void DocumentWindow::stateChanged() {
  applyToolState();
  thumbnailColumn_->setVisible(showThumbnails_);
  thumbnailsToggle_->setChecked(showThumbnails_);
  thumbnailsToggle_->setToolTip(showThumbnails_ ? tr("Hide thumbnails") : tr("Show thumbnails"));
  inspector_->setVisible(showInspector_);
  findBar_->setVisible(showFind_);
  controlBar_->refresh();
  emit viewStateChanged();
}

void DocumentWindow::settingChanged(const QString& key) {
  if (key == settings::showMarkupControls) controlBar_->refresh();
  if (key == settings::enableLiveText) liveText_->setEnabled(settings::value(key));
  emit viewStateChanged();
}

void DocumentWindow::postCommand(const QString& name) const {
  bus_.post(name, QVariant::fromValue<QObject*>(document_));
}

void DocumentWindow::commandPosted(const QString& name, const QVariant& object) {
  // A tool comes as its raw value, not a document: the window in front takes it.
  if (name == command::selectTool) {
    if (!isActiveWindow()) return;
    if (const auto tool = editor::editorToolFromRawValue(object.toString())) setTool(*tool);
    return;
  }
  // One font panel for the process: any window may show it.
  if (name == command::showFonts) {
    ui::FontPanel::shared().show();
    return;
  }
  if (object.value<QObject*>() != document_) return;
  if (name == command::undo) {
    undoManager_->undo();
  } else if (name == command::redo) {
    undoManager_->redo();
  } else if (name == command::copy) {
    canvas_->copy();
  } else if (name == command::selectAll) {
    canvas_->selectAll();
  }
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
  if (closingForGood_) {
    QMainWindow::closeEvent(event);
    return;
  }
  // The document system asks about an edited document first; the window closes when the document does.
  event->ignore();
  controller_.close(document_);
}

void DocumentWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  placePasswordCover();
  if (hostWindowAsked_) return;
  hostWindowAsked_ = true;
  QTimer::singleShot(0, this, [this] {
    hostWindow_ = windowHandle();
    emit hostWindowChanged(hostWindow_);
  });
}

void DocumentWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  placePasswordCover();
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
  // Start-up is measured to the first page on screen (the start-up benchmark reads this line): once per
  // process, when the canvas paints with a page's pixels ready.
  static bool firstPagePainted = false;
  if (!firstPagePainted && watched == canvas_->viewport() && event->type() == QEvent::Paint &&
      canvas_->backingCount() > 0) {
    firstPagePainted = true;
    QTimer::singleShot(0, [] { qCInfo(lcApp, "first page painted"); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void DocumentWindow::placePasswordCover() {
  if (passwordCover_->isHidden()) return;
  // The menus stay usable above it: Close and Quit need no password.
  passwordCover_->setGeometry(rect().adjusted(0, menuBar()->sizeHint().height(), 0, 0));
  passwordCover_->raise();
}

}  // namespace app
