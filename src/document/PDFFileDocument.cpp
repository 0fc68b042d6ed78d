#include "document/PDFFileDocument.h"

#include <QPointer>

#include "document/FallbackPackage.h"
#include "document/FormSaveLearning.h"
#include "document/PDFWritingInfo.h"
#include "document/RAVAvidirError.h"
#include "forms/AppearanceCache.h"
#include "forms/PayloadAttributes.h"
#include "forms/ReplayPlacements.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"

namespace document {

PDFFileDocument::PDFFileDocument(std::shared_ptr<pdf::Document> pdf, core::Bytes templateData, QObject* parent)
    : QObject(parent),
      pdf_(std::move(pdf)),
      thumbnails_(pageImageCaches().makeThumbnailStore()),
      templateData_(std::make_shared<const core::Bytes>(std::move(templateData))) {
  linkThumbnailStore();
}

namespace {

// A one-page document with our Producer, written and opened again: its bytes are then the ones the live
// document was opened from, so later saves append to exactly the template.
std::shared_ptr<pdf::Document> blankDocument() {
  auto blank = pdf::Document::createBlank();
  PDFWriting::setProducer(*blank);
  return pdf::Document::open(blank->write());
}

}  // namespace

PDFFileDocument::PDFFileDocument(QObject* parent) : PDFFileDocument(blankDocument(), {}, parent) {
  const core::ByteView opened = pdf_->openedBytes();
  templateData_ = std::make_shared<const core::Bytes>(opened.begin(), opened.end());
}

std::unique_ptr<PDFFileDocument> PDFFileDocument::initWithData(core::ByteView bytes, QObject* parent) {
  try {
    return openData(bytes, parent);
  } catch (const mupdf::Error& error) {
    // A file damaged past what opening repairs: nothing of the half-made document survives.
    qCInfo(lcDocument, "not a usable PDF: %s", error.what());
    throw UserError(RAVAvidirError::notAPDF);
  }
}

std::unique_ptr<PDFFileDocument> PDFFileDocument::openData(core::ByteView bytes, QObject* parent) {
  auto package = PDFWriting::FendryPackage::read(bytes);
  core::Bytes documentBytes = package.templateBytes ? std::move(*package.templateBytes) : std::move(package.visible);
  std::shared_ptr<pdf::Document> pdf;
  try {
    pdf = pdf::Document::open(documentBytes);
  } catch (const pdf::NotAPdfError&) {
    throw UserError(RAVAvidirError::notAPDF);
  }
  std::unique_ptr<PDFFileDocument> document(new PDFFileDocument(std::move(pdf), std::move(documentBytes), parent));
  if (document->pdf_->isLocked()) {
    // The attributes of a locked file are encrypted: only the package's own payload can be held now, the
    // attribute payload is read once the file is unlocked.
    document->pendingPayload_ = std::move(package.payload);
    document->holdsPayload_ = true;
    return document;
  }
  std::optional<FormPayload> payload = package.payload
                                           ? std::move(package.payload)
                                           : forms::PDFWriting::FendryPackage::payloadFromAttributes(*document->pdf_);
  // Set without the change notices: nothing can watch a document still being made.
  document->unsupportedFeatures_ = scanUnsupportedFeatures(*document->templateData_);
  document->applyPayload(payload);
  document->refreshFormState();
  document->learnFormForSaving();
  document->startReadingOriginalFreeTexts();
  return document;
}

std::unique_ptr<PDFFileDocument> PDFFileDocument::initWithContents(const std::optional<core::Bytes>& contents,
                                                                   QObject* parent) {
  if (!contents) throw UserError(RAVAvidirError::unreadable);
  return initWithData(*contents, parent);
}

PDFFileDocument::~PDFFileDocument() {
  // The form's learning reads through libraries whose state ends with the process: it must not still be
  // running when a document closed at exit leaves nothing else to wait for it. Learnings run in order, so
  // the last one ending means all have.
  if (formSaveMemo_) formSaveMemo_->waitForLearning();
  pageImageCaches().forgetDocument(pdf_);
  // The form layer keeps replayed appearances per document identity; a closed document never needs them.
  const core::Uuid identity = pdf_->stableID();
  forms::AppearanceReplay::forgetDocument(identity);
  forms::DocumentFont::forgetDocumentAppearances(identity);
}

bool PDFFileDocument::isLocked() const { return pdf_->isLocked(); }

std::optional<PDFFileDocument::FormPayload> PDFFileDocument::heldPayload() const {
  if (pendingPayload_) return pendingPayload_;
  return forms::PDFWriting::FendryPackage::payloadFromAttributes(*pdf_);
}

bool PDFFileDocument::unlock(std::string_view password) {
  if (!pdf_->unlock(password)) return false;
  // Scanned afresh rather than emptied: the bytes were never scanned while the file was locked.
  setUnsupportedFeatures(scanUnsupportedFeatures(*templateData_));
  if (holdsPayload_) {
    applyPayload(heldPayload());
    pendingPayload_.reset();
    holdsPayload_ = false;
  }
  refreshFormState();
  learnFormForSaving();
  startReadingOriginalFreeTexts();
  announceChange(std::nullopt);
  return true;
}

void PDFFileDocument::learnFormForSaving() {
  // Only the values as they stand right after reading the file: those are the ones its fields show.
  if (fieldValues_.empty()) return;
  formSaveMemo_ = std::make_shared<FormSaveMemo>(templateData_);
  learnHeldValuesInBackground(formSaveMemo_, fieldValues_, pdf_->unlockPassword());
}

void PDFFileDocument::linkThumbnailStore() {
  QPointer<PDFFileDocument> weakSelf(this);
  thumbnails_->link(pdf_, [weakSelf](int pageIndex) -> std::vector<forms::NameDrawOp> {
    if (!weakSelf) return {};
    weakSelf->refreshPageIfStale(pageIndex, false);
    return weakSelf->nameDrawOps(pageIndex);
  });
}

template <class T>
void PDFFileDocument::publish(T& field, T value, void (PDFFileDocument::*fieldSignal)()) {
  // Before every assignment, equal values included: observers re-read on this signal, not on a difference.
  emit objectWillChange();
  field = std::move(value);
  emit(this->*fieldSignal)();
  if (changePosted_) return;
  changePosted_ = true;
  postDeferred([](PDFFileDocument& document) {
    document.changePosted_ = false;
    emit document.changed();
  });
}

void PDFFileDocument::postDeferred(std::function<void(PDFFileDocument&)> step) {
  QPointer<PDFFileDocument> weakSelf(this);
  core::postToMain(this, [weakSelf, step = std::move(step)] {
    if (weakSelf) step(*weakSelf);
  });
}

void PDFFileDocument::setGeneration(std::uint64_t value) {
  publish(generation_, value, &PDFFileDocument::generationChanged);
}
void PDFFileDocument::setCurrentPageIndex(int value) {
  publish(currentPageIndex_, value, &PDFFileDocument::currentPageIndexChanged);
}
void PDFFileDocument::setSelectedPageIndices(std::set<int> value) {
  publish(selectedPageIndices_, std::move(value), &PDFFileDocument::selectedPageIndicesChanged);
}
void PDFFileDocument::setNavigationGeneration(std::uint64_t value) {
  publish(navigationGeneration_, value, &PDFFileDocument::navigationGenerationChanged);
}
void PDFFileDocument::setThumbnailScrollRequest(std::uint64_t value) {
  publish(thumbnailScrollRequest_, value, &PDFFileDocument::thumbnailScrollRequestChanged);
}
void PDFFileDocument::setFormRevision(std::uint64_t value) {
  publish(formRevision_, value, &PDFFileDocument::formRevisionChanged);
}
void PDFFileDocument::setFormStyle(forms::FormTextStyle value) {
  publish(formStyle_, std::move(value), &PDFFileDocument::formStyleChanged);
}
void PDFFileDocument::setUnsupportedFeatures(std::vector<UnsupportedPDFFeature> value) {
  publish(unsupportedFeatures_, std::move(value), &PDFFileDocument::unsupportedFeaturesChanged);
}

void PDFFileDocument::markEdited() {
  if (edited_) return;
  edited_ = true;
  emit editedChanged();
}

void PDFFileDocument::clearEdited() {
  if (!edited_) return;
  edited_ = false;
  emit editedChanged();
}

}  // namespace document
