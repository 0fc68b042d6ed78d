// The document's field values shown in three places: written into the widgets (lazily, the pages near what
// the user looks at first), painted as name draw operations, and listed by the form index.

#include <algorithm>
#include <iterator>

#include "document/PDFFileDocument.h"
#include "forms/AppearanceStreams.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FieldValueWriting.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormPayloadDraws.h"
#include "forms/LetterBoxes.h"
#include "forms/NameDrawOps.h"
#include "forms/PlatformAnnotations.h"
#include "forms/ReplayPlacements.h"
#include "forms/StoredFormState.h"
#include "forms/VisibleFieldValues.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"
#include "platform/pdf/Widget.h"

namespace document {

namespace {

using forms::DocumentFont::FontDocumentScope;

std::vector<QString> namesOf(const forms::FieldValues& values) {
  std::vector<QString> names;
  names.reserve(values.size());
  for (const auto& entry : values) names.push_back(entry.first);
  return names;
}

// Handwriting faces draw over a widget that already shows the value as written: painting again doubles it.
bool hiddenByReplay(const forms::NameDrawOp& op) {
  const QString font = QString::fromStdString(op.font.postScriptName());
  if (font.contains(QLatin1String("AbcPrint")) || font.contains(QLatin1String("AbcDN")) ||
      font.contains(QLatin1String("Dotted")))
    return true;
  return op.text.size() >= 2 && font.contains(QLatin1String("KG"));
}

// A widget's value as the form keeps it: buttons as their on/off state, never as text; nothing for
// signatures and push buttons, which hold no value to collect.
std::optional<QString> collectedValue(const pdf::Widget& widget) {
  switch (widget.fieldType()) {
    case pdf::Widget::FieldType::signature:
      return std::nullopt;
    case pdf::Widget::FieldType::button:
      if (widget.controlType() == pdf::Widget::ControlType::pushButton) return std::nullopt;
      return widget.buttonState() ? QStringLiteral("1") : QStringLiteral("0");
    default: {
      const auto value = widget.stringValue();
      return value ? QString::fromStdString(*value) : QString();
    }
  }
}

// Whether a page has a widget (one that no field lists included), read from the page dictionaries alone.
bool listsWidgets(pdf::Document& document) {
  for (int p = 0, pages = document.pageCount(); p < pages; ++p) {
    const auto page = document.page(p);
    if (page && page->listsWidgets()) return true;
  }
  return false;
}

// Whether the file lists form fields at all (a non-empty /AcroForm /Fields).
bool declaresFormFields(const pdf::Document& document) {
  if (document.isLocked()) return false;
  pdf_obj* root = forms::platform::catalog(document);
  if (!root) return false;
  return mupdf::guarded(
      [&](fz_context* ctx) { return pdf_array_len(ctx, pdf_dict_getp(ctx, root, "AcroForm/Fields")) > 0; });
}

}  // namespace

void PDFFileDocument::prepareFormDrawing() {
  if (!formDrawingPending_) return;
  formDrawingPending_ = false;
  const core::Uuid identity = pdf_->stableID();
  FontDocumentScope scope(identity);
  forms::DocumentFont::registerEmbeddedFonts(*pdf_);
  // The template is what the document was opened from: its reader reads those bytes, unlocked alike.
  if (const auto opened = pdf_->openedReader()) forms::DocumentFont::registerEmbeddedFontsFromReader(*opened, identity);
  forms::AppearanceReplay::prepare(*pdf_, *templateData_);
}

const forms::FormIndex& PDFFileDocument::formIndex() {
  if (!cachedFormIndex_) {
    // Fonts and appearance replays serve widgets and names: a file with neither waits for them until it has.
    if (!fieldValues_.empty() || !cachedDrawOps_->empty() || declaresFormFields(*pdf_) || listsWidgets(*pdf_))
      prepareFormDrawing();
    cachedFormIndex_ = forms::buildFormIndex(*pdf_);
    if (!cachedFormIndex_->formSlots.empty()) takeSlots(cachedFormIndex_->formSlots);
    formStateChanged();
  }
  return *cachedFormIndex_;
}

void PDFFileDocument::takeSlots(const std::vector<forms::FormSlot>& formSlots) {
  // Every edit passes the index's slots again; comparing costs far less than a fresh copy of a large form's.
  if (formSlots != *cachedSlots_) cachedSlots_ = std::make_shared<const std::vector<forms::FormSlot>>(formSlots);
}

void PDFFileDocument::ensurePageCachesCurrent() {
  if (!pageTreeChanged_) return;
  invalidateNameOps();
  // Nothing is kept by page index yet: the index waits until values come, so that page commands on a
  // large document without a form walk no page.
  if (fieldValues_.empty() && cachedDrawOps_->empty() && stalePages_.empty()) return;
  pageTreeChanged_ = false;
  // Slots, draw operations and stale pages all carry page indices, which the page command made wrong.
  const forms::FormIndex& index = formIndex();
  takeSlots(index.formSlots);
  formStateChanged();
  if (fieldValues_.empty()) return;
  // Without slots, operations that came from a payload are kept as they are (right after a rotation, not
  // after a move, which nothing can map them through).
  rebuildDrawOps();
  stalePages_ = forms::pagesForFieldNames(namesOf(fieldValues_), index.widgetsByName, *pdf_);
}

void PDFFileDocument::applyPayload(const std::optional<FormPayload>& payload) {
  if (!payload) return;
  fieldValues_ = payload->values;
  formStateChanged();
  setFormStyle(forms::PDFWriting::FendryPackage::payloadTextStyle(*payload));
  FontDocumentScope scope(pdf_->stableID());
  auto ops = forms::PDFWriting::FendryPackage::drawOps(formStyle_, *payload);
  if (ops.empty()) return;
  cachedDrawOps_ = std::make_shared<const std::vector<forms::NameDrawOp>>(std::move(ops));
  formStateChanged();
  nameOpsByPage_.clear();
}

void PDFFileDocument::refreshFormState() {
  cachedFormIndex_.reset();
  pageTreeChanged_ = false;
  // Fonts and appearance replays are prepared with the next index, which is built at once only when there
  // is something to show: a file without fields, values or names walks none of its pages when it opens.
  formDrawingPending_ = true;
  forms::StoredFormState stored = forms::loadStoredFormState(*pdf_);
  // A payload's style, applied just before, outranks the style stored in the attributes.
  if (fieldValues_.empty() && stored.style) setFormStyle(*stored.style);
  const bool storedValues =
      std::any_of(stored.values.begin(), stored.values.end(), [](const auto& entry) { return !entry.second.isEmpty(); });
  if (fieldValues_.empty() && cachedDrawOps_->empty() && !storedValues && !declaresFormFields(*pdf_)) return;

  FontDocumentScope scope(pdf_->stableID());
  forms::FieldValues merged = fieldValues_;
  for (auto& [name, value] : stored.values)
    if (!value.isEmpty()) merged.try_emplace(name, value);
  const forms::FormIndex& index = formIndex();
  for (const auto& item : index.items)
    if (!item.value.isEmpty()) merged.try_emplace(item.name, item.value);
  fieldValues_ = std::move(merged);
  if (!index.formSlots.empty()) takeSlots(index.formSlots);
  formStateChanged();
  rebuildDrawOps();
  if (fieldValues_.empty()) return;
  forms::applyFieldValues(fieldValues_, index.widgetsByName);
  const std::set<int> pages = forms::pagesForFieldNames(namesOf(fieldValues_), index.widgetsByName, *pdf_);
  stalePages_.insert(pages.begin(), pages.end());
  rewriteNearbyStalePages(false);
}

void PDFFileDocument::rebuildDrawOps() {
  if (!fieldValues_.empty()) prepareFormDrawing();  // names are drawn in the document's own fonts
  std::vector<forms::NameDrawOp> ops;
  {
    FontDocumentScope scope(pdf_->stableID());
    ops = forms::makeNameDrawOps(fieldValues_, *cachedSlots_, formStyle_);
  }
  // An empty result keeps operations restored from a payload for a document without slots. A document with
  // slots and values that paint nothing had its values cleared: nothing may stay painted (or printed).
  const bool valuesCleared = !fieldValues_.empty() && !cachedSlots_->empty();
  if (ops.empty() && !cachedDrawOps_->empty() && !valuesCleared) return;
  cachedDrawOps_ = std::make_shared<const std::vector<forms::NameDrawOp>>(std::move(ops));
  formStateChanged();
  nameOpsByPage_.clear();
}

void PDFFileDocument::reapplyFieldValues() {
  ensurePageCachesCurrent();
  if (fieldValues_.empty()) return;
  rebuildDrawOps();
  const std::set<int> pages = forms::pagesForFieldNames(namesOf(fieldValues_), formIndex().widgetsByName, *pdf_);
  stalePages_.insert(pages.begin(), pages.end());
  rewriteNearbyStalePages(true);
  thumbnails_->invalidate(pages, true);
}

void PDFFileDocument::mergeFieldValues(const forms::FieldValues& values) {
  ensurePageCachesCurrent();
  for (const auto& [name, value] : values) fieldValues_[name] = value;
  const forms::FormIndex& index = formIndex();
  if (!index.formSlots.empty()) takeSlots(index.formSlots);
  formStateChanged();
  rebuildDrawOps();
  forms::applyFieldValues(values, index.widgetsByName);
  const std::set<int> pages = forms::pagesForFieldNames(namesOf(values), index.widgetsByName, *pdf_);
  stalePages_.insert(pages.begin(), pages.end());
  rewriteNearbyStalePages(true);
  thumbnails_->invalidate(pages, true);
  markEdited();
}

void PDFFileDocument::collectWidgetValues() {
  const auto page = pdf_->page(currentPageIndex_);
  if (!page) return;
  forms::FieldValues collected;
  // A radio group's "1" turns its first button on when applied. A group whose chosen button is another
  // one is therefore not collected: its value would move the user's choice.
  std::set<QString> radioGroups, otherButtonChosen;
  for (const auto& annotation : page->annotations().all()) {
    const auto widget = std::dynamic_pointer_cast<pdf::Widget>(annotation);
    if (!widget || !pdf::isWidget(*widget)) continue;
    const auto fieldName = widget->fieldName();
    const QString name = fieldName ? QString::fromStdString(*fieldName).trimmed() : QString();
    if (name.isEmpty()) continue;
    const auto value = collectedValue(*widget);
    if (!value) continue;
    if (widget->controlType() == pdf::Widget::ControlType::radioButton) {
      if (!radioGroups.insert(name).second) {
        if (widget->buttonState()) otherButtonChosen.insert(name);
        continue;
      }
    }
    collected[name] = *value;
  }
  forms::FieldValues recorded;
  for (auto& [name, value] : collected) {
    if (otherButtonChosen.contains(name)) continue;
    const auto known = fieldValues_.find(name);
    if (known != fieldValues_.end() && known->second == value) continue;
    recorded[name] = value;
  }
  if (recorded.empty()) return;
  std::set<QString> allNames;
  for (const auto& item : formIndex().items) allNames.insert(item.name);
  const forms::FieldValues names = recorded;
  for (const auto& [name, value] : names) {
    if (!forms::studentNumber(name)) continue;
    for (auto& [box, character] : forms::expandLetterBoxes(name, value, allNames)) recorded[box] = character;
  }
  mergeFieldValues(recorded);
}

std::vector<forms::NameDrawOp> PDFFileDocument::nameDrawOps(int pageIndex) {
  ensurePageCachesCurrent();
  if (const auto cached = nameOpsByPage_.find(pageIndex); cached != nameOpsByPage_.end()) return cached->second;
  // No values and no operations from a payload paint nothing: the font scope would give the document an
  // identity (a random number from the system) only to find that out.
  if (fieldValues_.empty() && cachedDrawOps_->empty()) return {};
  FontDocumentScope scope(pdf_->stableID());
  std::vector<forms::NameDrawOp> computed;
  const std::vector<forms::NameDrawOp>* candidates = cachedDrawOps_.get();
  if (cachedDrawOps_->empty()) {
    prepareFormDrawing();
    computed = forms::makeNameDrawOps(fieldValues_, *cachedSlots_, formStyle_);
    candidates = &computed;
  }
  std::shared_ptr<pdf::Page> page;  // looked up only for an operation the replay filter may drop
  std::vector<forms::NameDrawOp> kept;
  for (const auto& op : *candidates) {
    if (op.pageIndex != pageIndex) continue;
    if (hiddenByReplay(op)) {
      prepareFormDrawing();
      if (!page) page = pdf_->page(pageIndex);
      if (page && hasReplayableWidget(*page, op.bounds)) continue;
    }
    kept.push_back(op);
  }
  nameOpsByPage_[pageIndex] = kept;
  return kept;
}

bool PDFFileDocument::hasReplayableWidget(pdf::Page& page, const gfx::Rect& rect) {
  for (const auto& annotation : page.annotations().all()) {
    if (!pdf::isWidget(*annotation)) continue;
    if (!forms::AppearanceReplay::rectMatchesBounds(annotation->bounds().standardized(), rect)) continue;
    return forms::AppearanceReplay::placement(*annotation).has_value();
  }
  return false;
}

void PDFFileDocument::refreshPageIfStale(int pageIndex, bool invalidateThumbnail) {
  ensurePageCachesCurrent();
  // A stale page stays stale while there are no values to write.
  if (!stalePages_.contains(pageIndex) || fieldValues_.empty()) return;
  // Rasters carry the widgets' appearances, and one of this page may have been drawn before the rewrite.
  rewriteWidgets({pageIndex}, invalidateThumbnail, invalidateThumbnail);
}

void PDFFileDocument::rewriteNearbyStalePages(bool invalidateMatchedRasters) {
  std::set<int> nearby = thumbnails_->visibleIndices();
  nearby.insert(currentPageIndex_);
  if (currentPageIndex_ > 0) nearby.insert(currentPageIndex_ - 1);
  if (currentPageIndex_ + 1 < pdf_->pageCount()) nearby.insert(currentPageIndex_ + 1);
  std::set<int> pages;
  std::set_intersection(nearby.begin(), nearby.end(), stalePages_.begin(), stalePages_.end(),
                        std::inserter(pages, pages.end()));
  rewriteWidgets(pages, true, invalidateMatchedRasters);
}

void PDFFileDocument::rewriteWidgets(const std::set<int>& pages, bool invalidateThumbnails,
                                     bool invalidateMatchedRasters) {
  if (pages.empty() || fieldValues_.empty()) return;
  forms::applyVisibleFieldValues(fieldValues_, pages, pdf_.get(), formIndex().widgetsByName, formStyle_);
  for (const int page : pages) stalePages_.erase(page);
  invalidateNameOps(pages);
  if (invalidateThumbnails) thumbnails_->invalidate(pages, invalidateMatchedRasters);
  scheduleFormRevisionBump();
}

void PDFFileDocument::invalidateNameOps(const std::optional<std::set<int>>& pages) {
  if (!pages) {
    nameOpsByPage_.clear();
    return;
  }
  for (const int page : *pages) nameOpsByPage_.erase(page);
}

void PDFFileDocument::scheduleFormRevisionBump() {
  postDeferred([](PDFFileDocument& document) { document.setFormRevision(document.formRevision() + 1); });
}

}  // namespace document
