#include "forms/ReplayPlacements.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "forms/AppearanceStreams.h"
#include "forms/DrawingFonts.h"
#include "forms/FontDocumentScope.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"
#include "forms/ReplayFonts.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"
#include "platform/pdf/Widget.h"
#include "platform/text/Unicode.h"

namespace forms::AppearanceReplay {
namespace {

using SharedPlacement = std::shared_ptr<const Placement>;

struct DocumentPlacements {
  // The bytes the document was opened from, read when the template does not give a widget.
  std::shared_ptr<pdf::Reader> openedPages;
  // nullptr: the widget was looked for and has no replayable stream.
  std::unordered_map<QString, SharedPlacement> byWidget;
};

struct Cache {
  std::mutex lock;
  std::unordered_map<core::Uuid, DocumentPlacements> byDocument;
};

Cache& cache() {
  static Cache* instance = new Cache;  // lives as long as the process, also for late callers
  return *instance;
}

// The stream of the first /Annots entry that stands for the bounds, replayed; call with the reader's lock
// held, since the resources it reads belong to the reader's document.
SharedPlacement replayFromPage(pdf_obj* pageDictionary, const gfx::Rect& bounds) {
  auto stream = appearanceStream(pdfobjects::get(pageDictionary, "Annots"), bounds);
  if (!stream) return nullptr;
  std::vector<Run> runs = replay(stream->source, fontWidthTables(stream->resources));
  if (runs.empty()) return nullptr;
  return std::make_shared<const Placement>(Placement{std::move(runs), stream->bbox, stream->matrix});
}

std::shared_ptr<pdf::Reader> openedPagesOf(const pdf::Document& document) {
  {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    const auto found = c.byDocument.find(document.stableID());
    if (found != c.byDocument.end() && found->second.openedPages) return found->second.openedPages;
  }
  auto reader = document.openedReader();
  if (!reader) return nullptr;
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  auto& kept = c.byDocument[document.stableID()].openedPages;
  if (!kept) kept = std::move(reader);
  return kept;
}

// A reader of the template: the document's own when the template is what it was opened from, else a copy
// unlocked with the document's password, since the template of an unlocked document is encrypted alike.
std::shared_ptr<pdf::Reader> templateReader(const pdf::Document& document, core::ByteView templateBytes) {
  const core::ByteView opened = document.openedBytes();
  if (opened.size() == templateBytes.size() && std::equal(opened.begin(), opened.end(), templateBytes.begin()))
    return document.openedReader();
  return pdf::Reader::open(templateBytes, document.unlockPassword());
}

// The page dictionary in the opened bytes that the live page came from: the same object, when it is a page.
pdf_obj* openedPageDictionary(fz_context* ctx, pdf_document* opened, int objectNumber) {
  if (objectNumber <= 0 || objectNumber >= pdf_xref_len(ctx, opened)) return nullptr;
  pdf_obj* page = pdf_load_object(ctx, opened, objectNumber);
  pdf_drop_obj(ctx, page);  // the xref keeps the object alive
  return pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page)) ? page : nullptr;
}

QString withoutNul(QString text) { return text.remove(QChar(0)); }

// NUL padding (comb fields have it) is never drawn, so a font need not have a glyph for it.
bool runsHaveDrawingFonts(const std::vector<Run>& runs) {
  return std::all_of(runs.begin(), runs.end(), [](const Run& run) {
    return DocumentFont::drawingFont(run.fontName.toStdString(), withoutNul(run.text), std::max(1.0, run.fontSize))
        .has_value();
  });
}

}  // namespace

QString cacheKey(int pageIndex, const gfx::Rect& bounds) {
  // QString::asprintf formats in the C locale whatever the user's locale is.
  return QString::asprintf("%d:%.1f:%.1f:%.1f:%.1f", pageIndex, bounds.x, bounds.y, bounds.width, bounds.height);
}

void prepare(pdf::Document& document, core::ByteView templateBytes) {
  DocumentFont::FontDocumentScope scope(document.stableID());
  std::unordered_map<QString, SharedPlacement> table;
  if (const auto reader = templateReader(document, templateBytes)) {
    const int templatePages = reader->pageCount();
    for (int i = 0; i < document.pageCount() && i < templatePages; ++i) {
      const auto page = document.page(i);
      if (!page || !page->listsWidgets()) continue;
      std::lock_guard readerLock(reader->lock());
      pdf_obj* pageDictionary = nullptr;
      try {
        pageDictionary = reader->pageIndex().pageObject(reader->pdfDocumentUnlocked(), i);
      } catch (const mupdf::Error&) {
      }
      if (!pageDictionary) continue;
      for (const auto& annotation : page->annotations().all()) {
        if (!pdf::isWidget(*annotation)) continue;
        const gfx::Rect bounds = platform::bounds(*annotation);
        if (SharedPlacement found = replayFromPage(pageDictionary, bounds)) table[cacheKey(i, bounds)] = std::move(found);
      }
    }
  }
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  DocumentPlacements& entry = c.byDocument[document.stableID()];
  entry.byWidget = std::move(table);  // the opened pages stay: those bytes never change
}

std::optional<Placement> replayAnnotation(const pdf::Annotation& annotation) {
  const auto place = platform::placementOf(annotation);
  const auto page = annotation.page();
  if (!place || !page) return std::nullopt;
  const auto reader = openedPagesOf(*place->document);
  if (!reader) return std::nullopt;
  const int objectNumber = page->objectNumber();
  const gfx::Rect bounds = platform::bounds(annotation);
  std::lock_guard readerLock(reader->lock());
  SharedPlacement found;
  try {
    pdf_document* doc = reader->pdfDocumentUnlocked();
    pdf_obj* pageDictionary =
        mupdf::guarded([&](fz_context* ctx) { return openedPageDictionary(ctx, doc, objectNumber); });
    if (pageDictionary) found = replayFromPage(pageDictionary, bounds);
  } catch (const mupdf::Error&) {
  }
  if (!found) return std::nullopt;
  return *found;
}

std::optional<Placement> placement(const pdf::Annotation& annotation) {
  const auto place = platform::placementOf(annotation);
  DocumentFont::FontDocumentScope scope(place ? std::optional(place->document->stableID()) : std::nullopt);
  const auto* widget = dynamic_cast<const pdf::Widget*>(&annotation);
  if (!widget || !pdf::isWidget(annotation) || !place) return std::nullopt;
  const core::Uuid document = place->document->stableID();
  const QString key = cacheKey(place->pageIndex, platform::bounds(annotation));

  std::optional<SharedPlacement> cached;
  {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    const auto table = c.byDocument.find(document);
    if (table != c.byDocument.end()) {
      const auto entry = table->second.byWidget.find(key);
      if (entry != table->second.byWidget.end()) cached = entry->second;
    }
  }
  if (!cached) {
    auto replayed = replayAnnotation(annotation);
    cached = replayed ? std::make_shared<const Placement>(std::move(*replayed)) : nullptr;
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    c.byDocument[document].byWidget.try_emplace(key, *cached);
  }
  if (!*cached) return std::nullopt;

  const Placement& found = **cached;
  if (!showsValue(found.runs, QString::fromStdString(widget->stringValue().value_or(std::string())))) return std::nullopt;
  if (!runsHaveDrawingFonts(found.runs)) return std::nullopt;
  return found;
}

void forgetDocument(const core::Uuid& document) {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  c.byDocument.erase(document);
}

bool showsValue(const std::vector<Run>& runs, const QString& value) {
  QString joined;
  for (const Run& run : runs) joined += run.text;
  if (text::canonicallyEqual(joined, value)) return true;
  const QString bareJoined = withoutNul(joined);
  return !bareJoined.isEmpty() && text::canonicallyEqual(bareJoined, withoutNul(value));
}

}  // namespace forms::AppearanceReplay
