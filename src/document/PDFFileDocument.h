#pragma once
// The open document as the window and its views see it: the platform document shown and edited, the user's
// original bytes, the field values and the names painted over the fields, the navigation state and the
// counters the views watch. Owned by the application (one per document window).
//
// Split by concern: PDFFileDocument.cpp (fields, creation, unlocking, end of life), DocumentFormState.cpp
// (values, widgets and name draw operations), DocumentNavigation.cpp (pages, selection, change notices),
// DocumentSaving.cpp (the save snapshot, the bytes of a save and the printable copy).
//
// Published fields: every setter emits objectWillChange() before it assigns, also when the new value equals
// the old one (views re-read on that signal), then the field's own signal, and once per event-loop turn
// changed(). Counters that move "on the next turn" are posted to the main thread holding the document
// weakly, so nothing happens once the document is gone.
//
// Main thread only, except the static serialisers of a SaveSnapshot.

#include <QObject>

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "document/FormSaveMemo.h"
#include "document/OriginalFormSave.h"
#include "document/PageImageCaches.h"
#include "document/SavedBytes.h"
#include "document/UnsupportedFeatureScan.h"
#include "forms/FieldValues.h"
#include "forms/FormIndex.h"
#include "forms/FormPayload.h"
#include "forms/FormTextStyle.h"
#include "forms/NameDrawOp.h"
#include "objects/Password.h"
#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"

namespace pdf {
class Document;
class Page;
}  // namespace pdf

namespace document {

class PDFFileDocument : public QObject {
  Q_OBJECT

 public:
  using FormPayload = forms::PDFWriting::FendryPackage::FormPayload;

  // Everything one save needs, copied on the main thread so that the bytes are made on a worker without
  // touching the document. Copies are cheap: the byte buffers are shared and never change.
  struct SaveSnapshot {
    std::shared_ptr<const core::Bytes> templateBytes;  // the bytes the document was opened from
    // What the form writer appends to: the template, or the template followed by one update that carries
    // the edits the form writer cannot (pages, annotations). With `baseIsRewrite` it is instead a whole new
    // file of the live state, made when no update could be appended: only the package can then keep it.
    std::shared_ptr<const core::Bytes> base;
    bool baseIsRewrite = false;
    // The form state is shared with the document and its later snapshots until it changes: a large form's
    // values, slots and draw operations are thousands of entries. The values are copied once per change,
    // the slots and draw operations never.
    std::shared_ptr<const forms::FieldValues> values;
    std::vector<OriginalFormSave::FreeText> freeTexts;  // the text boxes the form writer appends
    forms::FormTextStyle style;
    std::shared_ptr<const std::vector<forms::FormSlot>> formSlots;  // "slots" is a word moc keeps to itself
    std::shared_ptr<const std::vector<forms::NameDrawOp>> drawOps;
    std::optional<core::Uuid> fontOwner;  // the document whose embedded faces the names are drawn with
    // What unlocked the document, for the form writer to open an original that needs a password; wiped
    // when the snapshot goes.
    objects::Password password;
    // What earlier saves of the same original learnt about its form, so that a save of a large form reads
    // only the fields whose values are new. Used only when the base is the original itself.
    std::shared_ptr<FormSaveMemo> formSaveMemo;
  };

  // A new blank document of one empty US Letter page, its Producer set.
  explicit PDFFileDocument(QObject* parent = nullptr);
  // Opens file bytes: a fallback package opens its template. Throws UserError(notAPDF) when the platform
  // does not open the document bytes. A locked file holds its form state back until unlock().
  static std::unique_ptr<PDFFileDocument> initWithData(core::ByteView bytes, QObject* parent = nullptr);
  // Opens what was read from a file; nothing read throws UserError(unreadable), else as initWithData.
  static std::unique_ptr<PDFFileDocument> initWithContents(const std::optional<core::Bytes>& contents,
                                                           QObject* parent = nullptr);
  // Tells the raster cache to forget the document, then releases it.
  ~PDFFileDocument() override;

  // True when the password unlocked the document (also when it was not locked); false changes nothing.
  bool unlock(std::string_view password);
  bool isLocked() const;

  // --- fields ---
  const std::shared_ptr<pdf::Document>& pdf() const { return pdf_; }
  const core::Bytes& templateData() const { return *templateData_; }
  ThumbnailStore& thumbnails() const { return *thumbnails_; }

  std::uint64_t generation() const { return generation_; }
  void setGeneration(std::uint64_t value);
  int currentPageIndex() const { return currentPageIndex_; }
  void setCurrentPageIndex(int value);
  const std::set<int>& selectedPageIndices() const { return selectedPageIndices_; }
  void setSelectedPageIndices(std::set<int> value);
  std::uint64_t navigationGeneration() const { return navigationGeneration_; }
  void setNavigationGeneration(std::uint64_t value);
  std::uint64_t thumbnailScrollRequest() const { return thumbnailScrollRequest_; }
  void setThumbnailScrollRequest(std::uint64_t value);
  int thumbnailScrollIndex() const { return thumbnailScrollIndex_; }
  std::uint64_t formRevision() const { return formRevision_; }
  void setFormRevision(std::uint64_t value);
  const forms::FormTextStyle& formStyle() const { return formStyle_; }
  void setFormStyle(forms::FormTextStyle value);
  const std::vector<UnsupportedPDFFeature>& unsupportedFeatures() const { return unsupportedFeatures_; }
  void setUnsupportedFeatures(std::vector<UnsupportedPDFFeature> value);

  const forms::FieldValues& fieldValues() const { return fieldValues_; }
  // The values that differ from what the file's own widgets held when it was read, or were changed since:
  // only these are written into widgets and painted. Every other field shows the file's own appearance.
  forms::FieldValues filledValues() const;
  bool isFilled(const QString& name) const { return filledNames_.contains(name); }
  const std::vector<forms::FormSlot>& cachedSlots() const { return *cachedSlots_; }
  const std::vector<forms::NameDrawOp>& cachedDrawOps() const { return *cachedDrawOps_; }
  const std::set<int>& stalePages() const { return stalePages_; }
  const std::optional<FormPayload>& pendingPayload() const { return pendingPayload_; }

  // Fills, page commands and annotation changes mark the document edited; saving clears the mark.
  bool isEdited() const { return edited_; }
  void markEdited();
  void clearEdited();

  // --- form state ---
  // The index of fields and widgets, built on first use after every structural change.
  const forms::FormIndex& formIndex();
  void applyPayload(const std::optional<FormPayload>& payload);
  // Full rebuild after opening or unlocking: fonts, replays, stored and widget values, draw operations.
  void refreshFormState();
  void rebuildDrawOps();
  // Redraws every valued field after a style change; far pages are rewritten when they are shown.
  void reapplyFieldValues();
  // Takes new values (empty ones kept as empty); the given names' widgets and nearby pages follow at once.
  // Values the document holds already change nothing and mark nothing edited.
  void mergeFieldValues(const forms::FieldValues& values);
  // Whether the document holds this value for the name (a name without a value holds the empty one).
  bool holdsFieldValue(const QString& name, const QString& value) const;
  // Reads the current page's widget values back and merges those that differ.
  void collectWidgetValues();
  // What to paint over one page, cached per page.
  std::vector<forms::NameDrawOp> nameDrawOps(int pageIndex);
  // Whether the widget at this rectangle (matched within 2 points) replays its own appearance.
  static bool hasReplayableWidget(pdf::Page& page, const gfx::Rect& rect);
  void refreshPageIfStale(int pageIndex, bool invalidateThumbnail);
  void rewriteNearbyStalePages(bool invalidateMatchedRasters);
  void rewriteWidgets(const std::set<int>& pages, bool invalidateThumbnails, bool invalidateMatchedRasters);
  // Drops the per-page caches of those pages, of every page without a set.
  void invalidateNameOps(const std::optional<std::set<int>>& pages = std::nullopt);
  void scheduleFormRevisionBump();

  // --- navigation and change notices ---
  // After an edit of pages or annotations; with the edited pages where there are some. The next save then
  // carries the live document's pages and annotations as well as the form.
  void documentDidChange(const std::optional<std::set<int>>& pages = std::nullopt);
  // After an edit that concerns only text boxes added since opening (made, moved, typed in, removed): the
  // form writer carries those, so the save stays the plain form update.
  void newTextBoxesDidChange(const std::optional<std::set<int>>& pages = std::nullopt);
  // Whether the document holds edits that only an update of the live document carries.
  bool hasLiveEdits() const { return hasLiveEdits_; }
  void requestGoToPage(int index);
  void goToPage(int index, bool scrollThumbnails);
  void noteVisiblePage(int index);
  void applyVisiblePage(int index);
  void applyThumbnailSelection(const std::set<int>& selection);

  // --- saving ---
  // Every text box (FreeText annotation) of the document except the program's own overlays, page by page,
  // each with its page's object number.
  static std::vector<OriginalFormSave::FreeText> collectFreeTexts(pdf::Document& document);
  // The same for the pages at these indices only.
  static std::vector<OriginalFormSave::FreeText> collectFreeTexts(pdf::Document& document, const std::set<int>& pages);
  // The identities of the text boxes the file had when it was opened; empty while it is locked.
  const std::set<QString>& originalFreeTextIDs();
  // Main thread. Throws mupdf::Error only when not even a whole rewrite of the live document can be made.
  SaveSnapshot makeSaveSnapshot();
  // The file's new bytes; any thread, logging when it finds itself on the main thread. Throws the error of
  // serializedData.
  static SavedBytes fileWrapperData(const SaveSnapshot& snapshot);
  // The form writer's update to follow the snapshot's base, which is shared and not copied, or, when that
  // fails, a fallback package; the error of the package when both fail. Any thread.
  static SavedBytes serializedData(const SaveSnapshot& snapshot);
  // A fallback package of the snapshot, read back before it is returned. Any thread.
  static core::Bytes packageFallbackData(const SaveSnapshot& snapshot);
  // A new PDF of the document's pages with the filled names painted, for printing and export. Main thread.
  core::Bytes printableData();

 signals:
  void objectWillChange();
  void generationChanged();
  void currentPageIndexChanged();
  void selectedPageIndicesChanged();
  void navigationGenerationChanged();
  void thumbnailScrollRequestChanged();
  void formRevisionChanged();
  void formStyleChanged();
  void unsupportedFeaturesChanged();
  void editedChanged();
  // At most once per event-loop turn, after any published field was assigned.
  void changed();

 private:
  PDFFileDocument(std::shared_ptr<pdf::Document> pdf, core::Bytes templateData, QObject* parent);
  // initWithData's steps; MuPDF errors come out as they are.
  static std::unique_ptr<PDFFileDocument> openData(core::ByteView bytes, QObject* parent);

  template <class T>
  void publish(T& field, T value, void (PDFFileDocument::*fieldSignal)());
  void postDeferred(std::function<void(PDFFileDocument&)> step);
  void linkThumbnailStore();
  // Begins reading the file's own text boxes on a worker, once the file is readable.
  void startReadingOriginalFreeTexts();
  // Takes the file's own text boxes the first time a save needs them, waiting for the worker's reading when
  // it still runs; false while the file is locked.
  bool recordOriginalFreeTexts();
  // The text boxes that are not the file's own, for a save while the page tree is as it was opened.
  std::vector<OriginalFormSave::FreeText> freeTextsSinceOpening();
  // Learns, from the values just read and on a thread of its own, what the first save would otherwise read
  // of the form again.
  void learnFormForSaving();
  // documentDidChange without marking the document edited (unlocking changes no content).
  void announceChange(const std::optional<std::set<int>>& pages);
  // The payload a locked file holds back: the package's, else the one its attributes give once readable.
  std::optional<FormPayload> heldPayload() const;
  // Registers the document's embedded fonts and prepares its widgets' appearance replays, once per refresh.
  void prepareFormDrawing();
  // Form state that follows the page tree: rebuilt on next use after pages moved, went or came.
  void ensurePageCachesCurrent();
  // Takes the index's slots, unless they are the ones already held (a snapshot may share those).
  void takeSlots(const std::vector<forms::FormSlot>& formSlots);
  // After the values changed: the next snapshot copies them afresh.
  void formStateChanged() { snapshotValues_.reset(); }

  std::shared_ptr<pdf::Document> pdf_;
  std::uint64_t generation_ = 0;
  int currentPageIndex_ = 0;
  std::set<int> selectedPageIndices_{0};
  std::uint64_t navigationGeneration_ = 0;
  std::uint64_t thumbnailScrollRequest_ = 0;
  int thumbnailScrollIndex_ = 0;
  std::uint64_t formRevision_ = 0;
  forms::FormTextStyle formStyle_;
  std::vector<UnsupportedPDFFeature> unsupportedFeatures_;
  std::unique_ptr<ThumbnailStore> thumbnails_;
  std::optional<forms::FormIndex> cachedFormIndex_;
  forms::FieldValues fieldValues_;
  std::set<QString> filledNames_;  // the names of filledValues()
  // Replaced whole, never changed in place, so that save snapshots share them instead of copying thousands
  // of entries on the main thread.
  std::shared_ptr<const std::vector<forms::FormSlot>> cachedSlots_ =
      std::make_shared<const std::vector<forms::FormSlot>>();
  std::shared_ptr<const std::vector<forms::NameDrawOp>> cachedDrawOps_ =
      std::make_shared<const std::vector<forms::NameDrawOp>>();
  // The values as the last snapshot copied them, while they stay the same.
  std::shared_ptr<const forms::FieldValues> snapshotValues_;
  std::map<int, std::vector<forms::NameDrawOp>> nameOpsByPage_;
  std::set<int> stalePages_;
  bool isApplyingThumbnailSelection_ = false;
  std::shared_ptr<const core::Bytes> templateData_;
  std::shared_ptr<FormSaveMemo> formSaveMemo_;  // for templateData_; made anew when that changes
  std::set<QString> originalFreeTextIDs_;
  std::set<int> originalFreeTextPages_;         // the indices of the pages that hold them
  bool freeTextsRecorded_ = false;              // taken when a save first needs them
  // The worker's reading of them from the bytes as opened; nothing where those need the live document's way.
  std::shared_future<std::optional<std::vector<OriginalFormSave::FreeText>>> openedFreeTexts_;
  bool hasLiveEdits_ = false;
  std::optional<FormPayload> pendingPayload_;
  bool holdsPayload_ = false;                   // locked at opening and not yet unlocked
  bool pageTreeChanged_ = false;                // page-indexed form state to rebuild on next use
  bool formDrawingPending_ = true;              // fonts and replays to prepare before the next index
  bool edited_ = false;
  bool changePosted_ = false;
};

}  // namespace document
