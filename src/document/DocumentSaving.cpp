// The saving road of the document: the snapshot taken on the main thread, the bytes made from it on a
// worker (the form writer's update first, the fallback package when that fails), and the printable copy.

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "document/FallbackPackage.h"
#include "document/PDFFileDocument.h"
#include "document/PDFWritingInfo.h"
#include "document/PrintableCopy.h"
#include "document/RAVAvidirError.h"
#include "document/VisiblePDF.h"
#include "forms/FieldValueWriting.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormPayloadDraws.h"
#include "forms/FormPayloadJson.h"
#include "forms/NameDrawOps.h"
#include "forms/OwnOverlays.h"
#include "platform/core/InputLimits.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SerialQueue.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageAnnotations.h"
#include "platform/pdf/Reader.h"

namespace document {
namespace {

constexpr double kDefaultFontSize = 12;

// What a text box's identity is made of: its page, where it stands and what it says.
OriginalFormSave::FreeText placedFreeText(int pageIndex, const gfx::Rect& bounds, const std::string& contents) {
  OriginalFormSave::FreeText freeText;
  freeText.pageIndex = pageIndex;
  freeText.x = bounds.x;
  freeText.y = bounds.y;
  freeText.width = bounds.width;
  freeText.height = bounds.height;
  freeText.contents = QString::fromStdString(contents);
  return freeText;
}

OriginalFormSave::FreeText freeTextOf(const pdf::Annotation& annotation, int pageIndex) {
  OriginalFormSave::FreeText freeText =
      placedFreeText(pageIndex, annotation.bounds(), annotation.contents().value_or(std::string()));
  const std::optional<pdf::AnnotationFont> font = annotation.font();
  freeText.fontName = QString::fromStdString(font ? font->postScriptName : std::string("Helvetica"));
  freeText.fontSize = font && font->size > 0 ? font->size : kDefaultFontSize;
  // Text boxes are written black.
  switch (annotation.alignment()) {
    case pdf::TextAlignment::center: freeText.quadding = 1; break;
    case pdf::TextAlignment::right: freeText.quadding = 2; break;
    default: freeText.quadding = 0; break;
  }
  return freeText;
}

// Calls visit(ctx, pageIndex, annotation) for every text box the pages' /Annots list, reading the page tree's
// dictionaries in one walk, so that the other pages (nearly all of a long document) are never looked up one
// by one. Every page node is visited once; a tree deeper than any real one ends the walk there. False when
// the trailer leads to no page tree. Runs inside mupdf::guarded; `visit` must keep to its rules.
template <class Visit>
bool forEachListedFreeText(fz_context* ctx, pdf_document* doc, Visit&& visit) {
  using core::limits::kMaxTreeDepth;
  std::vector<std::pair<pdf_obj*, int>> stack;  // node, depth; kids pushed in reverse for page order
  // By object number: a set would allocate a node for each page of a long document on every save.
  std::vector<bool> visited(static_cast<std::size_t>(std::max(0, pdf_xref_len(ctx, doc))));
  const auto firstVisit = [&visited](int number) {
    if (static_cast<std::size_t>(number) >= visited.size()) visited.resize(static_cast<std::size_t>(number) + 1);
    if (visited[static_cast<std::size_t>(number)]) return false;
    visited[static_cast<std::size_t>(number)] = true;
    return true;
  };
  int index = 0;
  pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
  if (!pdf_is_dict(ctx, root)) return false;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    const int number = pdf_to_num(ctx, node);
    if (!pdf_is_dict(ctx, node) || (number > 0 && !firstVisit(number))) continue;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (pdf_is_array(ctx, kids) && !pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), PDF_NAME(Page))) {
      if (depth >= kMaxTreeDepth) continue;
      for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) stack.emplace_back(pdf_array_get(ctx, kids, i), depth + 1);
      continue;
    }
    pdf_obj* annots = pdf_dict_get(ctx, node, PDF_NAME(Annots));
    for (int i = 0, count = pdf_array_len(ctx, annots); i < count; ++i) {
      pdf_obj* annotation = pdf_array_get(ctx, annots, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, annotation, PDF_NAME(Subtype)), PDF_NAME(FreeText)))
        visit(ctx, index, annotation);
    }
    ++index;
  }
  return true;
}

// The indices of the pages whose /Annots list a text box.
std::vector<int> pagesListingFreeTexts(pdf_document* doc) {
  std::vector<int> pages;
  mupdf::guarded([&](fz_context* ctx) {
    return forEachListedFreeText(ctx, doc, [&](fz_context*, int index, pdf_obj*) {
      if (pages.empty() || pages.back() != index) pages.push_back(index);
    });
  });
  return pages;
}

// What tells the file's own text boxes from later ones, read straight from the dictionaries of the bytes as
// opened: no copy of them, no page loaded. The same values as freeTextOf reads through the live document's
// annotations. Nothing when the bytes need a password or lead to no page tree.
std::optional<std::vector<OriginalFormSave::FreeText>> openedFreeTextIdentities(
    const std::shared_ptr<const core::Bytes>& bytes) {
  const std::shared_ptr<pdf::Reader> reader = pdf::Reader::openShared(bytes);
  if (!reader || reader->isLocked()) return std::nullopt;
  struct Listed {
    int pageIndex;
    fz_rect rect;
    std::string contents;
  };
  std::vector<Listed> listed;
  const bool walked = reader->withDocument([&](fz_context* ctx, pdf_document* doc) {
    return forEachListedFreeText(ctx, doc, [&](fz_context* c, int index, pdf_obj* annotation) {
      const fz_rect rect = pdf_dict_get_rect(c, annotation, PDF_NAME(Rect));
      pdf_obj* contents = pdf_dict_get(c, annotation, PDF_NAME(Contents));
      const char* text = pdf_is_string(c, contents) ? pdf_to_text_string(c, contents) : "";
      listed.push_back({index, rect, text});
    });
  });
  if (!walked) return std::nullopt;
  std::vector<OriginalFormSave::FreeText> freeTexts;
  for (const Listed& entry : listed)
    freeTexts.push_back(placedFreeText(entry.pageIndex, gfx::fromFz(entry.rect), entry.contents));
  return freeTexts;
}

// "<case>(<associated text>): <description>", the way every failure of a save is logged.
std::string failureMessage(const std::exception& error) {
  if (const auto* formError = dynamic_cast<const objects::OriginalFormSaveError*>(&error)) {
    using Kind = objects::OriginalFormSaveError::Kind;
    std::string caseText;
    switch (formError->kind()) {
      case Kind::fieldsNotFound: {
        caseText = "fieldsNotFound(";
        for (std::size_t i = 0; i < formError->fieldNames().size(); ++i)
          caseText += (i ? ", " : "") + formError->fieldNames()[i];
        caseText += ")";
        break;
      }
      case Kind::unsupportedEncryption: caseText = "unsupportedEncryption(" + formError->message() + ")"; break;
      case Kind::noStartXRef: caseText = "noStartXRef"; break;
      case Kind::noRoot: caseText = "noRoot"; break;
    }
    return caseText + ": " + formError->description();
  }
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
  const std::string typeName = status == 0 && demangled ? demangled : typeid(error).name();
  std::free(demangled);
  return typeName + "(" + error.what() + "): " + error.what();
}

// The pages every reader shows in the package: the base's pages with the names painted, or the base itself
// when it is not a readable PDF with pages. A protected base stays as it is: an unencrypted drawing of its
// pages would give its contents away.
core::Bytes visiblePDF(const core::Bytes& base, const std::vector<forms::NameDrawOp>& ops) {
  const std::shared_ptr<pdf::Reader> reader = pdf::Reader::open(base);
  if (!reader) return base;
  if (reader->isEncrypted() && reader->isLocked() && !reader->unlockWithEmptyPassword()) return base;
  const int pageCount = reader->pageCount();
  if (pageCount < 1 || !reader->pageBox(0, pdf::Box::media)) return base;
  return PDFWriting::renderVisiblePDF(pageCount, {{"Subject", "RAVAVIDIR2"}}, ops, *reader);
}

}  // namespace

std::vector<OriginalFormSave::FreeText> PDFFileDocument::collectFreeTexts(pdf::Document& document) {
  std::set<int> pages;
  try {
    const std::vector<int> listing = pagesListingFreeTexts(document.pdfDocument());
    pages.insert(listing.begin(), listing.end());
  } catch (const mupdf::Error&) {
    // A tree the walk cannot read: every page the engine gives is looked at.
    for (int index = 0; index < document.pageCount(); ++index) pages.insert(index);
  }
  return collectFreeTexts(document, pages);
}

std::vector<OriginalFormSave::FreeText> PDFFileDocument::collectFreeTexts(pdf::Document& document,
                                                                          const std::set<int>& pages) {
  std::vector<OriginalFormSave::FreeText> freeTexts;
  for (const int index : pages) {
    const std::shared_ptr<pdf::Page> page = document.page(index);
    if (!page) continue;
    for (const auto& annotation : page->annotations().all()) {
      if (annotation->type() != "FreeText" || forms::isOwnOverlay(*annotation)) continue;
      freeTexts.push_back(freeTextOf(*annotation, index));
      freeTexts.back().pageObject = page->objectNumber();
    }
  }
  return freeTexts;
}

void PDFFileDocument::startReadingOriginalFreeTexts() {
  if (pdf_->isLocked() || openedFreeTexts_.valid()) return;
  static core::SerialQueue queue("OpenedFreeTexts");
  // A job the queue drops (it is stopped at exit) breaks the promise: the save then reads them itself.
  auto read = std::make_shared<std::promise<std::optional<std::vector<OriginalFormSave::FreeText>>>>();
  openedFreeTexts_ = read->get_future().share();
  queue.enqueue([read, bytes = templateData_] {
    try {
      read->set_value(openedFreeTextIdentities(bytes));
    } catch (const std::exception& error) {
      qCWarning(lcSave, "The opened file's text boxes could not be read on a worker: %s", error.what());
      read->set_value(std::nullopt);
    }
  });
}

bool PDFFileDocument::recordOriginalFreeTexts() {
  if (freeTextsRecorded_) return true;
  // A locked file's annotations cannot be read yet; they are recorded once it is unlocked, or each of its
  // text boxes would be written again as a new one by the next save.
  if (pdf_->isLocked()) return false;
  // Read from the bytes as opened rather than the live document: an edit made before this (the document
  // hears of edits only once they are made) must not turn a new or changed box into one of the file's own.
  // A worker began that reading when the file opened; what it has not finished yet is waited for here.
  startReadingOriginalFreeTexts();
  std::vector<OriginalFormSave::FreeText> original;
  try {
    std::optional<std::vector<OriginalFormSave::FreeText>> identities;
    try {
      identities = openedFreeTexts_.get();
    } catch (const std::future_error&) {
      identities = openedFreeTextIdentities(templateData_);  // the worker was stopped before it read them
    }
    if (identities) {
      original = std::move(*identities);
    } else {
      // A password, or a page tree only a rebuilt cross-reference table finds: the live document's way.
      const std::shared_ptr<pdf::Document> opened = pdf::Document::open(*templateData_);
      if (opened->isLocked() && !opened->unlock(pdf_->unlockPassword())) return false;
      original = collectFreeTexts(*opened);
    }
  } catch (const std::exception& error) {
    qCWarning(lcSave, "The opened file's text boxes could not be read again: %s", error.what());
    return false;
  }
  for (const auto& freeText : original) {
    originalFreeTextIDs_.insert(freeText.identity());
    originalFreeTextPages_.insert(freeText.pageIndex);
  }
  freeTextsRecorded_ = true;
  return true;
}

const std::set<QString>& PDFFileDocument::originalFreeTextIDs() {
  recordOriginalFreeTexts();
  return originalFreeTextIDs_;
}

std::vector<OriginalFormSave::FreeText> PDFFileDocument::freeTextsSinceOpening() {
  // A new text box is on a page given an annotation since opening; an edited one of the file's (which has
  // another identity now) is on a page that held one. The other pages, nearly all of a long document, are
  // not read.
  const bool recorded = recordOriginalFreeTexts();
  std::set<int> pages = originalFreeTextPages_;
  std::vector<OriginalFormSave::FreeText> freeTexts;
  try {
    for (const int number : pdf_->pagesGivenAnnotations())
      if (const int index = pdf_->indexOfPageObject(number); index >= 0) pages.insert(index);
    freeTexts = recorded ? collectFreeTexts(*pdf_, pages) : collectFreeTexts(*pdf_);
  } catch (const mupdf::Error&) {
    freeTexts = collectFreeTexts(*pdf_);
  }
  std::erase_if(freeTexts, [&](const auto& freeText) { return originalFreeTextIDs_.contains(freeText.identity()); });
  return freeTexts;
}

PDFFileDocument::SaveSnapshot PDFFileDocument::makeSaveSnapshot() {
  SaveSnapshot snapshot;
  snapshot.templateBytes = templateData_;
  if (!snapshotValues_) snapshotValues_ = std::make_shared<const forms::FieldValues>(fieldValues_);
  snapshot.values = snapshotValues_;
  snapshot.style = formStyle_;
  snapshot.formSlots = cachedSlots_;
  snapshot.drawOps = cachedDrawOps_;
  snapshot.fontOwner = pdf_->stableID();
  snapshot.password = objects::Password(pdf_->unlockPassword());
  if (!hasLiveEdits_) {
    if (!formSaveMemo_ || formSaveMemo_->original() != templateData_)
      formSaveMemo_ = std::make_shared<FormSaveMemo>(templateData_);
    snapshot.formSaveMemo = formSaveMemo_;
    snapshot.base = templateData_;
    snapshot.freeTexts = freeTextsSinceOpening();
    return snapshot;
  }
  // Pages and annotations changed: the live document's own update carries them, text boxes included, and
  // the form writer's update follows it. The program's overlays live outside the file and never enter it.
  try {
    snapshot.base = std::make_shared<const core::Bytes>(pdf_->writeIncremental());
  } catch (const std::exception& error) {
    qCCritical(lcSave, "Edited document could not be appended to its original: %s", failureMessage(error).c_str());
    snapshot.base = std::make_shared<const core::Bytes>(pdf_->write());
    snapshot.baseIsRewrite = true;
  }
  return snapshot;
}

SavedBytes PDFFileDocument::fileWrapperData(const SaveSnapshot& snapshot) {
  if (core::isMainThread()) qCCritical(lcSave, "Save serialization ran on the main thread");
  return serializedData(snapshot);
}

SavedBytes PDFFileDocument::serializedData(const SaveSnapshot& snapshot) {
  if (!snapshot.baseIsRewrite) {
    try {
      forms::DocumentFont::FontDocumentScope scope(snapshot.fontOwner);
      return {snapshot.base, OriginalFormSave::update(*snapshot.base, *snapshot.values, snapshot.freeTexts,
                                                      snapshot.password.text(), snapshot.formSaveMemo.get())};
    } catch (const std::exception& error) {
      qCCritical(lcSave, "Incremental save failed: %s", failureMessage(error).c_str());
    }
  }
  try {
    SavedBytes package(packageFallbackData(snapshot));
    package.isFallbackPackage = true;
    qCCritical(lcSave, "Fell back to RAVAVIDIR2 package, %ld bytes", static_cast<long>(package.size()));
    return package;
  } catch (const std::exception& error) {
    qCCritical(lcSave, "RAVAVIDIR2 fallback failed: %s", failureMessage(error).c_str());
    throw;
  }
}

core::Bytes PDFFileDocument::packageFallbackData(const SaveSnapshot& snapshot) {
  namespace package = PDFWriting::FendryPackage;
  forms::DocumentFont::FontDocumentScope scope(snapshot.fontOwner);
  const std::vector<forms::NameDrawOp> ops = snapshot.drawOps->empty()
                                                 ? forms::makeNameDrawOps(*snapshot.values, *snapshot.formSlots, snapshot.style)
                                                 : *snapshot.drawOps;
  FormPayload payload;
  payload.values = *snapshot.values;
  payload.fontName = snapshot.style.fontName;
  payload.fontSize = snapshot.style.fontSize;
  payload.red = snapshot.style.red;
  payload.green = snapshot.style.green;
  payload.blue = snapshot.style.blue;
  payload.usesDocumentFonts = snapshot.style.usesDocumentFonts;
  payload.draws = forms::PDFWriting::FendryPackage::draws(ops);

  const core::Bytes visible = visiblePDF(*snapshot.base, ops);
  const std::optional<core::Bytes> json = forms::PDFWriting::FendryPackage::encodeFormPayload(payload);
  if (!json) throw UserError(RAVAvidirError::unwritable);
  std::optional<core::Bytes> written = package::write(*json, *snapshot.base, visible);
  core::Bytes bytes = written ? std::move(*written) : visible;
  if (!package::read(bytes).templateBytes)
    throw OriginalFormSaveError::unsupportedEncryption("RAVAVIDIR2 embed did not keep the original file.");
  return bytes;
}

core::Bytes PDFFileDocument::printableData() {
  forms::DocumentFont::FontDocumentScope scope(pdf_->stableID());
  const forms::FormIndex& index = formIndex();
  const forms::FieldValues filled = filledValues();
  forms::applyFieldValues(filled, index.widgetsByName);
  const std::vector<forms::NameDrawOp> ops =
      cachedDrawOps_->empty()
          ? forms::makeNameDrawOps(filled, forms::rebuildFormSlots(*pdf_, index.widgetsByName), formStyle_)
          : *cachedDrawOps_;
  PDFWriting::setProducer(*pdf_);
  return PDFWriting::renderWithNameOps(*pdf_, ops);
}

}  // namespace document
