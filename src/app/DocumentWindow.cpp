/*
 * Runs one document's window: it builds the panes around the page canvas, holds the view state
 * (tool, colours, zoom, visible panes) and carries out commands from the bus. Setters change a
 * field and call stateChanged, which brings the widgets into line, while the canvas controller
 * fetches its state through canvasState. Document signals refresh the title and the password
 * cover. Closing takes two passes: a user's close is handed to the document controller, and
 * closeForGood later lets the window really close. Replacing the document keeps the window but
 * rebuilds the parts bound to the old one.
 */
#include "app/DocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/CommandNames.h"
#include "app/CommandRouting.h"
#include "app/ControlBar.h"
#include "app/EditorCanvasController.h"
#include "app/EditorCanvasView.h"
#include "app/DocumentTitle.h"
#include "app/GoToPageSheet.h"
#include "app/InspectorSidebar.h"
#include "app/LiveText.h"
#include "app/MenuBuilder.h"
#include "app/MovedFileBanner.h"
#include "app/PasswordSheet.h"
#include "app/SignaturePad.h"
#include "app/ThumbnailPageList.h"
#include "app/ThemeIcon.h"
#include "app/ThumbnailSidebarPane.h"
#include "app/ThumbnailSplit.h"
#include "document/DocumentController.h"
#include "document/MovedFileNotice.h"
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

// The line has no parent here; the layout it is added to gives it one.
QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setStyleSheet(QStringLiteral("color: palette(mid);"));
  return line;
}

}  // namespace

// The order matters: the editor column creates the canvas, control bar and find bar that later
// steps use, and attachDocument and stateChanged come last because they touch the inspector, the
// password cover and the live text as well.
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
  banner_ = new MovedFileBanner;  // the moved-file notice, while there is one
  banner_->setVisible(false);
  connect(banner_, &MovedFileBanner::dismissed, this, [this] {
    notices_.dismiss();
    applyMovedFileState();
  });
  // An empty name is reported as no name at all, so the notices never take an empty string for a
  // title.
  notices_.currentDisplayName = [this]() -> std::optional<QString> {
    QString name = controller_.displayName(document_);
    if (name.isEmpty()) return std::nullopt;
    return name;
  };
  stack->addWidget(banner_);
  // Shown at the control bar's leading edge, over the column it opens and closes.
  thumbnailsToggle_ = new QAction(themeIcon(QStringLiteral("view-sidebar-left")), tr("Thumbnails"), this);
  thumbnailsToggle_->setCheckable(true);
  // Listens to triggered, not toggled: stateChanged sets the check mark from code, which does not
  // emit triggered and so cannot loop back here.
  connect(thumbnailsToggle_, &QAction::triggered, this, [this] { setShowThumbnails(!showThumbnails_); });
  thumbnailColumn_ = new ThumbnailSidebarPane;
  split_ = new ThumbnailSplit(thumbnailColumn_, makeEditorColumn());
  stack->addWidget(split_, 1);
  setCentralWidget(content);

  inspector_ = new QDockWidget(tr("Inspector"), this);
  inspector_->setObjectName(QStringLiteral("inspector"));
  inspector_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  showInspectorOfDocument();
  addDockWidget(Qt::RightDockWidgetArea, inspector_);
  resizeDocks({inspector_}, {kInspectorIdealWidth}, Qt::Horizontal);

  // Covers the window's content while the document is locked, with the password form in its middle.
  passwordCover_ = new QWidget(this);
  passwordCover_->setObjectName(QStringLiteral("passwordCover"));
  passwordCover_->setAutoFillBackground(true);
  QPalette coverPalette = passwordCover_->palette();
  QColor veil = coverPalette.color(QPalette::Window);
  // 225 of 255 is about 88 percent opaque, so the content shows faintly through the cover.
  veil.setAlpha(225);
  coverPalette.setColor(QPalette::Window, veil);
  passwordCover_->setPalette(coverPalette);
  auto* coverLayout = new QVBoxLayout(passwordCover_);
  passwordSheet_ = new PasswordSheet(document_);
  coverLayout->addWidget(passwordSheet_, 0, Qt::AlignCenter);
  passwordCover_->setVisible(false);

  // Lets eventFilter see the canvas's paint events.
  canvas_->viewport()->installEventFilter(this);
  liveText_ = new LiveText(this);
  liveText_->setEnabled(settings::value(settings::enableLiveText));
  // A selection belongs to the page text it was made in, so it is cleared when that text changes,
  // and the canvas is repainted.
  connect(liveText_, &LiveText::pageTextChanged, canvas_, [this] {
    canvas_->clearSelection();
    canvas_->viewport()->update();
  });
  connect(canvas_, &ui::PageView::currentPageChanged, liveText_, &LiveText::setCurrentPage);

  MenuBuilder::populate(*this);
  connect(&core::Settings::shared(), &core::Settings::changed, this, &DocumentWindow::settingChanged);
  connect(&bus_, &ui::CommandBus::posted, this, &DocumentWindow::commandPosted);

  attachDocument();
  stateChanged();
}

DocumentWindow::~DocumentWindow() = default;

document::PDFFileDocument* DocumentWindow::document() const { return document_; }

// The control bar and find bar are constructed with this window before canvas_ is assigned, so
// their constructors must not use the canvas.
QWidget* DocumentWindow::makeEditorColumn() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  controlBar_ = new ControlBar(*this);
  layout->addWidget(controlBar_);
  layout->addWidget(divider());
  findBar_ = new FindBar(*this);  // while find is shown
  findBar_->setVisible(false);
  layout->addWidget(findBar_);
  canvas_ = makeCanvas();
  layout->addWidget(canvas_, 1);
  return column;
}

editor::EditorPDFView* DocumentWindow::makeCanvas() {
  auto* view = new editor::EditorPDFView;
  view->setUndoManager(undoManager_.get());
  // The controller gets a function rather than a copy of the state, so each call reads the
  // window's current fields.
  canvasController_ = std::make_unique<EditorCanvasController>(std::make_unique<EditorPDFCanvasView>(*view),
                                                               [this] { return canvasState(); });
  return view;
}

// Gathers what the canvas depends on into one value. A new field that should affect the canvas has
// to be added here, and its setter has to schedule a canvas update.
EditorCanvasState DocumentWindow::canvasState() const {
  EditorCanvasState state;
  state.document = document_;
  state.tool = tool_;
  state.markupColor = markupColor_;
  state.inkColor = inkColor_;
  state.inkWidth = inkWidth_;
  state.findHighlights = findMatches_.matches;
  state.liveTextEnabled = settings::value(settings::enableLiveText);
  state.zoom = zoom_;
  state.zoomEpoch = zoomEpoch_;
  state.onAskForSignature = askForSignature_;
  return state;
}

// Shared by the constructor and replaceDocument. The thumbnail strip is made anew because it is
// bound to one document, and the signals are connected here for whichever document is current.
void DocumentWindow::attachDocument() {
  thumbnailColumn_->setStrip(new ThumbnailPageList(document_, undoManager_.get(), &bus_));
  connect(document_, &document::PDFFileDocument::changed, this, &DocumentWindow::documentChanged);
  connect(document_, &document::PDFFileDocument::editedChanged, this, &DocumentWindow::retitle);
  showDocumentInCanvas();
  retitle();
}

void DocumentWindow::showDocumentInCanvas() {
  // A locked document shows no pages: the cover asks for its password.
  canvasController_->update();
  // Live text gets no document while it is locked; documentChanged brings control back here after
  // the unlocking.
  liveText_->setDocument(isLocked() ? nullptr : document_);
  coverDocument(isLocked());
  controlBar_->refresh();
}

void DocumentWindow::replaceDocument(document::PDFFileDocument* document) {
  // The old document must still exist at this point, since its signals are disconnected through
  // the pointer. Without this, its later changes would still refresh this window.
  disconnect(document_, nullptr, this, nullptr);
  // The steps of the document before act on objects that are gone.
  undoManager_->removeAllActions();
  // From here on canvasState and the title read the new document, so the pointer is switched
  // before the parts below are refreshed or rebuilt.
  document_ = document;
  passwordSheet_->setDocument(document_);
  // The matches were found in the pages before.
  setFindMatches({});
  showInspectorOfDocument();
  attachDocument();
}

void DocumentWindow::showInspectorOfDocument() {
  auto* sidebar = new InspectorSidebar(document_, undoManager_.get());
  sidebar->setMinimumWidth(kInspectorMinimumWidth);
  sidebar->setMaximumWidth(kInspectorMaximumWidth);
  // The old sidebar goes before the new one is set, as the dock would not delete it. On the first
  // call there is none, and deleting null does nothing.
  delete inspector_->widget();
  inspector_->setWidget(sidebar);
}

void DocumentWindow::closeForGood() {
  // Set before close(), because closeEvent reads it to tell this final close from one the user
  // asked for.
  closingForGood_ = true;
  // The document is deleted right after this; the window goes a turn later and follows nothing meanwhile.
  disconnect(&core::Settings::shared(), nullptr, this, nullptr);
  disconnect(&bus_, nullptr, this, nullptr);
  close();
}

void DocumentWindow::documentChanged() {
  // isHidden tells whether the cover itself was hidden, even while the window is not on screen;
  // isVisible would be false then and make a locked document look uncovered.
  const bool shownLocked = !passwordCover_->isHidden();
  if (shownLocked != isLocked()) showDocumentInCanvas();  // unlocked: the pages come out from under the cover
  controlBar_->refresh();
}

bool DocumentWindow::isLocked() const {
  // No document counts as not locked.
  return document_ && document::permissionSnapshot(*document_->pdf()).isLocked;
}

QString DocumentWindow::documentTitle() const {
  return app::documentTitle(controller_.filePath(document_), notices_.preservedDisplayName, controller_.displayName(document_));
}

void DocumentWindow::setPreservedDisplayName(std::optional<QString> name) {
  notices_.preservedDisplayName = std::move(name);
  retitle();
}

void DocumentWindow::retitle() {
  // Qt replaces "[*]" with the edited mark when the window is modified and removes it otherwise,
  // so the title needs the placeholder for setWindowModified to show.
  setWindowTitle(documentTitle() + QStringLiteral("[*]"));
  // The edited mark is the document's own, never the undo history's: an undone fill leaves it edited.
  if (document_) setWindowModified(document_->isEdited());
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
  stateChanged();
}

void DocumentWindow::zoomOut() {
  zoom_ = zoom_.zoomedOut();
  stateChanged();
}

void DocumentWindow::fitPage() {
  zoom_ = PageZoom::fit();
  // The counter moves even when the zoom was already set to fit, so two fit requests in a row
  // still give different canvas states.
  ++zoomEpoch_;
  stateChanged();
}

// The one place where view state reaches the widgets. It sets all of them on every call, so a
// setter need not know which ones its field affects.
void DocumentWindow::stateChanged() {
  canvasController_->scheduleUpdate();
  split_->setShowsSidebar(showThumbnails_);
  thumbnailsToggle_->setChecked(showThumbnails_);
  thumbnailsToggle_->setToolTip(showThumbnails_ ? tr("Hide thumbnails") : tr("Show thumbnails"));
  inspector_->setVisible(showInspector_);
  // Worked out before the bar is shown, since isHidden would be false afterwards. Focus moves to
  // the field only on opening, so changing a tool while find is open does not pull the cursor
  // there.
  const bool findOpening = findBar_->isHidden() && showFind_;
  findBar_->setVisible(showFind_);
  if (findOpening) findBar_->field()->setFocus();
  controlBar_->refresh();
  emit viewStateChanged();
}

// Only two keys need direct work here, but listeners are told of every changed setting.
void DocumentWindow::settingChanged(const QString& key) {
  if (key == settings::showMarkupControls) controlBar_->refresh();
  if (key == settings::enableLiveText) liveText_->setEnabled(settings::value(key));
  emit viewStateChanged();
}

void DocumentWindow::postCommand(const QString& name) const {
  if (!document_) return;
  // Commands that write, print or close the document take the text still in the page's editor with them:
  // Ctrl+S while typing into a box must save what the box shows.
  if (name == command::save || name == command::saveAs || name == command::print ||
      name == command::exportDocument || name == command::close || name == command::quit) {
    if (canvas_->inlineEditor()) canvas_->commitInlineEditing();
  }
  // The document travels as a plain QObject pointer, which is how commandPosted recognises its own
  // window's commands.
  bus_.post(name, QVariant::fromValue<QObject*>(document_));
}

bool DocumentWindow::isCommandForThisWindow(const QVariant& object) const {
  // Before the host window is known this window never counts as the key window, even if it is
  // active.
  const bool keyWindow = hostWindow_ && QApplication::activeWindow() == this;
  return isNotificationForDocument(object, document_, keyWindow);
}

// Each window connected to the bus receives every command, so each branch first decides whether
// the command is meant for this one. The special cases return early; what reaches the end must
// name this window's document.
void DocumentWindow::commandPosted(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
  if (name == command::selectTool) {
    // A tool comes as its raw value, not a document: the window in front takes it.
    if (!isActiveWindow() || object.metaType() != QMetaType::fromType<QString>()) return;
    if (const auto tool = editor::editorToolFromRawValue(object.toString())) setTool(*tool);
    return;
  }
  if (name == QLatin1String(document::inaccessibleFileMoveName)) {
    // An object that is not a QWindow is passed on as null.
    notices_.onMovedFileNotice(qobject_cast<QWindow*>(object.value<QObject*>()), userInfo);
    applyMovedFileState();
    return;
  }
  if (name == command::extractPages) {
    // Only ever from this window's own thumbnails: no object, no key window.
    if (documentObject(object) == document_) emit extractPagesRequested();
    return;
  }
  if (name == command::exportDocument || name == command::print || name == command::find ||
      name == command::goToPage) {
    if (!isCommandForThisWindow(object)) return;
    if (name == command::exportDocument)
      setShowExport(true);
    else if (name == command::print)
      emit printRequested();
    else if (name == command::find)
      setShowFind(true);  // opens only; the control bar's button toggles
    else
      openGoToPage();
    return;
  }
  // One font panel for the process: any window may show it.
  if (name == command::showFonts) {
    // The panel acts on the box being edited: a box only selected here is opened for editing first.
    if (documentObject(object) == document_ && !canvas_->inlineEditor()) {
      // The selected box is held weakly: if it no longer exists, the panel opens without starting
      // an edit.
      if (const auto box = canvas_->selectedFreeText.lock()) canvas_->beginInlineEditing(box);
    }
    ui::FontPanel::shared().show();
    return;
  }
  // A variant without an object yields null, which does not match the document, so an undo without
  // a target is ignored.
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

void DocumentWindow::openGoToPage() {
  const int count = document_->pdf()->pageCount();
  // Nothing opens for a locked or empty document, or while a sheet is already up.
  if (isLocked() || count < 1 || goToPageSheet_) return;
  // Turns the zero-based index into a page number within range: with 10 pages, index 3 gives 4,
  // index 12 gives 10 and index -1 gives 1.
  const int current = std::max(1, std::min(count, document_->currentPageIndex() + 1));
  auto* sheet = new GoToPageSheet(count, QString::number(current),
                                  [document = QPointer(document_)](int index) {
                                    if (document) document->goToPage(index, true);
                                  },
                                  this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  goToPageSheet_ = sheet;
  connect(sheet, &QDialog::finished, this, [this] {
    // Cleared at once rather than on deletion, which comes later, so listeners to the signal below
    // already see that no sheet is open.
    goToPageSheet_ = nullptr;
    emit viewStateChanged();
  });
  sheet->open();
  emit viewStateChanged();
}

GoToPageSheet* DocumentWindow::goToPageSheet() const { return goToPageSheet_; }

void DocumentWindow::openSignaturePad() {
  if (signaturePad_) return;
  // The pad is given a callback that switches this window to the signature tool.
  auto* pad = new SignaturePad([this] { setTool(editor::EditorTool::signature); }, this);
  pad->setAttribute(Qt::WA_DeleteOnClose);
  signaturePad_ = pad;
  pad->open();
}

SignaturePad* DocumentWindow::signaturePad() const { return signaturePad_; }

QMessageBox* DocumentWindow::errorAlert() const { return errorAlert_; }

// At most one alert is up per window. A second error while the first is showing replaces its text
// instead of stacking another dialog, so only the latest message remains readable.
void DocumentWindow::showError(const QString& message, const QString& displayName) {
  errorMessage_ = message;
  if (errorAlert_) {
    errorAlert_->setText(message);
    errorAlert_->setInformativeText(displayName);
    return;
  }
  auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("RAV Avidir"), message, QMessageBox::Ok, this);
  alert->setInformativeText(displayName);
  alert->setWindowModality(Qt::WindowModal);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  errorAlert_ = alert;
  // The stored message lasts as long as the alert is open and is cleared however the user
  // dismisses it.
  connect(alert, &QDialog::finished, this, [this] { errorMessage_.reset(); });
  alert->open();
}

void DocumentWindow::setFindMatches(FindMatches found) {
  findMatches_ = std::move(found);
  // The highlights reach the canvas through canvasState, so a new set of matches needs a canvas
  // update to show.
  canvasController_->scheduleUpdate();
  findBar_->refresh();
}

void DocumentWindow::setHostWindow(QWindow* window) {
  hostWindow_ = window;
  notices_.setHostWindow(window);
  // The notices may have something to show as soon as they know their window, so the banner is
  // brought up to date right away.
  applyMovedFileState();
  emit hostWindowChanged(window);
}

void DocumentWindow::applyMovedFileState() {
  banner_->setNotice(notices_.shown.value_or(QString()));
  banner_->setVisible(notices_.shown.has_value());
  // The notices also hold the preserved name that documentTitle uses, so the title is renewed
  // along with the banner.
  retitle();
}

void DocumentWindow::coverDocument(bool locked) {
  // The form is reset only when the cover is about to appear; a repeated call while it is up keeps
  // what has been typed.
  if (locked && passwordCover_->isHidden()) passwordSheet_->reset();
  // The cover is a child of the window, not of the central widget, so disabling the content and
  // the inspector leaves the password form usable.
  centralWidget()->setEnabled(!locked);
  inspector_->setEnabled(!locked);
  passwordCover_->setVisible(locked);
  placePasswordCover();
  if (locked) passwordSheet_->field()->setFocus();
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
  // A window can be shown many times, but its handle is asked for once.
  if (hostWindowAsked_) return;
  hostWindowAsked_ = true;
  // Done on the next turn of the event loop, after this show event has been handled. With this
  // window as context, the call is dropped if the window is deleted first.
  QTimer::singleShot(0, this, [this] { setHostWindow(windowHandle()); });
}

void DocumentWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  placePasswordCover();
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
  // Start-up is measured to the first page on screen (the start-up benchmark reads this line): once per
  // process, when the canvas paints with a page's pixels ready.
  static bool firstPagePainted = false;
  // An empty canvas paints too, so a paint alone is not enough: at least one page backing must
  // exist.
  if (!firstPagePainted && watched == canvas_->viewport() && event->type() == QEvent::Paint &&
      canvas_->backingCount() > 0) {
    firstPagePainted = true;
    // Logged a turn later, because the filter runs before the canvas has handled this paint event.
    QTimer::singleShot(0, [] { qCInfo(lcApp, "first page painted"); });
  }
  return QMainWindow::eventFilter(watched, event);
}

// The cover is in no layout, so it has to be placed by hand whenever it appears or the window is
// shown or resized.
void DocumentWindow::placePasswordCover() {
  if (passwordCover_->isHidden()) return;
  // The menus stay usable above it: Close and Quit need no password.
  passwordCover_->setGeometry(rect().adjusted(0, menuBar()->sizeHint().height(), 0, 0));
  // Raised because the central widget and the inspector are its siblings and could otherwise lie
  // on top.
  passwordCover_->raise();
}

}  // namespace app
