#pragma once
// The window of one open document: its menus, control bar and page canvas, with the view state that is the
// window's own (tool, colours, pen width, zoom, which panels show). The state starts fresh with each window
// and is never stored. The display settings are shared with every window (AppSettings.h) and followed at
// once. Closing the window asks the document system to close its document; the window goes when the
// document does.
//
// Regions, top to bottom: the moved-file banner, then the thumbnail column beside the editor column (control
// bar, find bar, canvas), the inspector docked on the right, and the password cover over all of it while the
// document is locked.

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/FindBar.h"
#include "app/MovedFileNotices.h"
#include "app/PageZoom.h"
#include "app/ThumbnailSidebarPane.h"
#include "editor/EditorTool.h"

class QDockWidget;
class QMessageBox;


namespace document {
class DocumentController;
class PDFFileDocument;
}  // namespace document

namespace editor {
class EditorPDFView;
}

namespace ui {
class CommandBus;
class UndoManager;
}  // namespace ui

namespace app {

class ControlBar;
class EditorCanvasController;
struct EditorCanvasState;
class GoToPageSheet;
class LiveText;
class MovedFileBanner;
class PasswordSheet;
class SignaturePad;
class ThumbnailSplit;

class DocumentWindow : public QMainWindow {
  Q_OBJECT
 public:
  DocumentWindow(document::PDFFileDocument* document, document::DocumentController& controller,
                 ui::CommandBus& bus, QWidget* parent = nullptr);
  ~DocumentWindow() override;

  // Null once the document has closed, while the window is on its way out.
  document::PDFFileDocument* document() const;
  // The document's undo history; a revert starts it afresh.
  ui::UndoManager& undoManager() const { return *undoManager_; }
  // After a revert: shows `document` in place of the one before, keeping this window's view state.
  void replaceDocument(document::PDFFileDocument* document);
  // The document has closed: the window closes without asking anything.
  void closeForGood();

  // The file's name, else the name kept from a file that moved away, else the document system's name.
  QString documentTitle() const;
  const std::optional<QString>& preservedDisplayName() const { return notices_.preservedDisplayName; }
  void setPreservedDisplayName(std::optional<QString> name);
  // Follows the document's name, file and edited state.
  void retitle();

  editor::EditorTool tool() const { return tool_; }
  void setTool(editor::EditorTool tool);
  QColor markupColor() const { return markupColor_; }
  void setMarkupColor(const QColor& color);
  QColor inkColor() const { return inkColor_; }
  void setInkColor(const QColor& color);
  double inkWidth() const { return inkWidth_; }
  void setInkWidth(double width);
  bool showThumbnails() const { return showThumbnails_; }
  void setShowThumbnails(bool on);
  bool showInspector() const { return showInspector_; }
  void setShowInspector(bool on);
  bool showFind() const { return showFind_; }
  void setShowFind(bool on);
  bool showExport() const { return showExport_; }
  void setShowExport(bool on);

  // The Go to Page sheet, while it shows.
  GoToPageSheet* goToPageSheet() const;
  bool showGoToPage() const { return goToPageSheet() != nullptr; }
  // The signature pad, for a new stored signature; saving it picks the signature tool. One at a time.
  void openSignaturePad();
  SignaturePad* signaturePad() const;

  // A failure for the user: shown in the window's one alert, replacing the text of an alert still up; the
  // name of the file it concerns under it.
  void showError(const QString& message, const QString& displayName = {});
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  QMessageBox* errorAlert() const;

  // The moved-file notice shown, none while there is none.
  const std::optional<QString>& movedFileNotice() const { return notices_.shown; }
  MovedFileBanner* movedFileBanner() const { return banner_; }

  // The matches of the last search, shown highlighted; the find bar steps through them.
  const FindMatches& findMatches() const { return findMatches_; }
  void setFindMatches(FindMatches found);
  FindBar* findBar() const { return findBar_; }

  // Whether a posted command with `object` is meant for this window: its own document's, or no object while
  // this is the key window (known to its platform window and the application's active window).
  bool isCommandForThisWindow(const QVariant& object) const;

  const PageZoom& zoom() const { return zoom_; }
  std::uint64_t zoomEpoch() const { return zoomEpoch_; }
  void zoomIn();
  void zoomOut();
  // Fits the page again, also when the zoom already is "Fit" (the page may have been zoomed by other means).
  void fitPage();

  // The platform window this one lives in, known one turn after it was first shown.
  QWindow* hostWindow() const { return hostWindow_; }
  bool isLocked() const;

  editor::EditorPDFView* canvas() const { return canvas_; }
  ControlBar* controlBar() const { return controlBar_; }
  QAction* thumbnailsToggle() const { return thumbnailsToggle_; }
  QWidget* passwordCover() const { return passwordCover_; }
  PasswordSheet* passwordSheet() const { return passwordSheet_; }
  ThumbnailSidebarPane* thumbnailColumn() const { return thumbnailColumn_; }
  ThumbnailSplit* thumbnailSplit() const { return split_; }
  EditorCanvasController& canvasController() const { return *canvasController_; }
  QDockWidget* inspector() const { return inspector_; }
  LiveText& liveText() const { return *liveText_; }
  ui::CommandBus& bus() const { return bus_; }
  // Posts `name` with this window's document of the moment (a revert changes it), never with none.
  void postCommand(const QString& name) const;

 signals:
  // Any of the view state above changed.
  void viewStateChanged();
  void hostWindowChanged(QWindow* window);
  // "Print…" for this window's document; printing takes it from here.
  void printRequested();
  // "Extract This Page…" for this window's document.
  void extractPagesRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The one place the page canvas is made.
  editor::EditorPDFView* makeCanvas();
  // The window's state as the canvas shows it.
  EditorCanvasState canvasState() const;
  // The inspector column of the document shown (made anew after a revert).
  void showInspectorOfDocument();
  QWidget* makeEditorColumn();
  void attachDocument();
  void showDocumentInCanvas();
  void documentChanged();
  void settingChanged(const QString& key);
  void commandPosted(const QString& name, const QVariant& object, const QVariantMap& userInfo);
  void openGoToPage();
  void setHostWindow(QWindow* window);
  // The banner and the title follow the moved-file notice.
  void applyMovedFileState();
  // Covered widgets take no clicks or Tab while the document is locked.
  void coverDocument(bool locked);
  void stateChanged();
  void placePasswordCover();

  // Null from the moment the document system deletes the document: the window goes one turn later.
  QPointer<document::PDFFileDocument> document_;
  document::DocumentController& controller_;
  ui::CommandBus& bus_;
  std::unique_ptr<ui::UndoManager> undoManager_;
  bool closingForGood_ = false;

  editor::EditorTool tool_ = editor::EditorTool::select;
  QColor markupColor_;
  QColor inkColor_;
  double inkWidth_ = 2.0;
  bool showThumbnails_ = true;
  bool showInspector_ = true;
  bool showFind_ = false;
  bool showExport_ = false;
  PageZoom zoom_ = PageZoom::fit();
  std::uint64_t zoomEpoch_ = 1;
  QPointer<QWindow> hostWindow_;
  bool hostWindowAsked_ = false;
  MovedFileNotices notices_;
  std::optional<QString> errorMessage_;
  QPointer<QMessageBox> errorAlert_;
  QPointer<GoToPageSheet> goToPageSheet_;
  QPointer<SignaturePad> signaturePad_;
  // The signature tool found no stored signature.
  std::function<void()> askForSignature_ = [this] { openSignaturePad(); };
  FindMatches findMatches_;

  MovedFileBanner* banner_;
  ThumbnailSplit* split_;
  ThumbnailSidebarPane* thumbnailColumn_;
  ControlBar* controlBar_;
  FindBar* findBar_;
  editor::EditorPDFView* canvas_;
  LiveText* liveText_;
  QDockWidget* inspector_;
  QWidget* passwordCover_;
  PasswordSheet* passwordSheet_;
  QAction* thumbnailsToggle_;
  // A member, so it goes before the window's widgets and with them the canvas it drives.
  std::unique_ptr<EditorCanvasController> canvasController_;
};

}  // namespace app
