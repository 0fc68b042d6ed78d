/*
 * Walks a PDF's catalog and then its pages, gathers the embedded font files in a table by name,
 * and hands each entry to the registry. The register functions differ in how they reach the
 * document and its owner, but all lead through collectDocumentFontFiles to registerTable.
 * Collecting finishes before registering starts, so each name is registered with the largest file
 * found under it in the whole document.
 */
#include "forms/EmbeddedFontCollection.h"

#include <mutex>

#include "forms/EmbeddedFontRegistry.h"
#include "forms/FontNames.h"
#include "forms/PdfObjects.h"
#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Reader.h"

namespace forms::DocumentFont {
namespace {

namespace po = forms::pdfobjects;

constexpr const char* kFontFileKeys[] = {"FontFile2", "FontFile3", "FontFile"};
constexpr const char* kAppearanceKeys[] = {"N", "R", "D"};
constexpr const char* kUnnamedFace = "Embedded";
// Bounds the descent into descendant fonts, so a font that names itself as its descendant cannot
// recurse without end.
constexpr int kMaxDescendantDepth = core::limits::kMaxTreeDepth;

void putLonger(FontFileTable& table, const std::string& name, const std::shared_ptr<const core::Bytes>& bytes) {
  auto& entry = table[name];
  // On equal sizes the file found first stays: 9000 bytes replace 4000, but another 9000 do not
  // replace those.
  if (!entry || bytes->size() > entry->size()) entry = bytes;
}

// Entries whose value is a dictionary are fonts; anything else is skipped.
void collectFontEntries(pdf_obj* fonts, FontFileTable& table) {
  if (!po::isDictionary(fonts)) return;
  const int count = po::length(fonts);
  for (int i = 0; i < count; ++i) {
    pdf_obj* font = po::value(fonts, i);
    if (po::isDictionary(font)) embeddedFontData(font, table);
  }
}

void collectFontData(pdf_obj* font, FontFileTable& table, int depth) {
  std::optional<std::string> baseName = po::nameOrText(po::get(font, "BaseFont"));
  if (!baseName) baseName = po::nameOrText(po::get(font, "FontName"));

  if (pdf_obj* descriptor = po::get(font, "FontDescriptor"); po::isDictionary(descriptor)) {
    std::string faceName = po::nameOrText(po::get(descriptor, "FontName")).value_or(baseName.value_or(kUnnamedFace));
    std::optional<core::Bytes> data;
    for (const char* key : kFontFileKeys) {
      data = po::streamData(po::get(descriptor, key));
      // An empty stream does not end the search; the next key is still tried.
      if (data && !data->empty()) break;
    }
    if (data && !data->empty()) {
      // One buffer is shared by the names below, so a large font file is not held once per name.
      const auto bytes = std::make_shared<const core::Bytes>(std::move(*data));
      putLonger(table, faceName, bytes);
      putLonger(table, normalizedFontName(faceName), bytes);
      if (baseName) putLonger(table, *baseName, bytes);
    }
  }

  pdf_obj* descendants = po::get(font, "DescendantFonts");
  if (depth < kMaxDescendantDepth && po::isArray(descendants) && po::length(descendants) > 0) {
    if (pdf_obj* descendant = po::item(descendants, 0); po::isDictionary(descendant)) {
      collectFontData(descendant, table, depth + 1);
    }
  }
}

FontFileTable collectDocumentFontFiles(pdf_document* document, const mupdf::PageIndex& pages) {
  FontFileTable table;
  pdf_obj* catalog = nullptr;
  try {
    // If the catalog cannot be read it stays null and the pages are still walked.
    catalog = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, document), PDF_NAME(Root)); });
  } catch (const mupdf::Error&) {
  }
  if (po::isDictionary(catalog)) collectCatalogFontDictionaries(catalog, table);
  for (int index = 0; index < pages.count(); ++index) {
    pdf_obj* page = nullptr;
    try {
      page = pages.pageObject(document, index);
    } catch (const mupdf::Error&) {
      // A page that fails to load costs only its own fonts.
      continue;
    }
    if (po::isDictionary(page)) collectCatalogFontDictionaries(page, table);  // pages are walked as the catalog is
  }
  return table;
}

void registerTable(const FontFileTable& table, std::optional<core::Uuid> owner) {
  // The same bytes can come up under several names; the registry recognises them and adds the
  // later names to the face it already has.
  for (const auto& [name, bytes] : table) registerFontData(*bytes, name, owner);
}

}  // namespace

void collectCatalogFontDictionaries(pdf_obj* catalog, FontFileTable& table) {
  collectFontDictionaries(po::get(po::get(catalog, "AcroForm"), "DR"), table);
  collectFontDictionaries(po::get(catalog, "Resources"), table);
  collectFontDictionaries(catalog, table);
  collectAnnotationFontDictionaries(catalog, table);
}

void collectFontDictionaries(pdf_obj* dictionary, FontFileTable& table) {
  collectFontEntries(po::get(dictionary, "Font"), table);
}

void collectAnnotationFontDictionaries(pdf_obj* dictionary, FontFileTable& table) {
  pdf_obj* annotations = po::get(dictionary, "Annots");
  if (!po::isArray(annotations)) return;
  const int count = po::length(annotations);
  for (int i = 0; i < count; ++i) {
    pdf_obj* annotation = po::item(annotations, i);
    pdf_obj* appearances = po::get(annotation, "AP");
    // An annotation without an appearance dictionary has no streams to search, and the walk goes
    // on with the next one.
    if (!po::isDictionary(annotation) || !po::isDictionary(appearances)) continue;
    for (const char* key : kAppearanceKeys) {
      if (pdf_obj* stream = po::get(appearances, key); po::isStream(stream)) {
        collectFontDictionaries(po::get(stream, "Resources"), table);
      }
    }
  }
}

void embeddedFontData(pdf_obj* font, FontFileTable& table) { collectFontData(font, table, 0); }

void registerEmbeddedFonts(const pdf::Document& document) {
  if (document.isLocked() || document.pageCount() <= 0) return;
  const FontFileTable table = collectDocumentFontFiles(document.pdfDocument(), document.pageIndex());
  registerTable(table, document.stableID());
}

void registerEmbeddedFontsFromData(core::ByteView pdfBytes, std::optional<core::Uuid> owner) {
  // Bytes that do not open as a PDF register nothing, and the caller is not told.
  if (const auto reader = pdf::Reader::open(pdfBytes)) registerEmbeddedFontsFromReader(*reader, owner);
}

void registerEmbeddedFontsFromReader(const pdf::Reader& reader, std::optional<core::Uuid> owner) {
  if (reader.pageIndex().count() <= 0) return;
  FontFileTable table;
  {
    // The reader's lock covers only the walk over its objects. The table holds the font bytes
    // itself, so hashing and writing font files happen after the lock is released and do not keep
    // other users of the reader waiting.
    std::lock_guard lock(reader.lock());
    table = collectDocumentFontFiles(reader.pdfDocumentUnlocked(), reader.pageIndex());
  }
  registerTable(table, owner);
}

}  // namespace forms::DocumentFont
