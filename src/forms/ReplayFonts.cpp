/*
 * Turns the font dictionaries of a resource dictionary into tables from codes to characters and,
 * for single-byte fonts, to widths. fontWidthTables walks the entries and has replayFont build
 * each table. The order there matters: the encoding fills the byte table first, then the ToUnicode
 * map overwrites the codes it names. Type0 fonts take their characters from that map alone and get
 * no widths here.
 */
#include "forms/ReplayFonts.h"

#include "forms/PdfObjects.h"
#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"

namespace forms::AppearanceReplay {
namespace {

namespace po = pdfobjects;

std::u32string characterOfGlyphName(const char* glyphName) {
  if (!glyphName) return {};
  const int c = fz_unicode_from_glyph_name(glyphName);
  if (c <= 0) return {};
  return std::u32string(1, char32_t(c));
}

void applyEncodingName(ReplayFont& font, const std::string& encoding) {
  // Any other name leaves the table as it is. An accepted one rewrites all 256 codes, and those
  // without a glyph name become empty.
  if (encoding != "WinAnsiEncoding" && encoding != "MacRomanEncoding" && encoding != "StandardEncoding" &&
      encoding != "MacExpertEncoding")
    return;
  const char* names[256] = {};
  pdf_load_encoding(names, encoding.c_str());
  for (int code = 0; code < 256; ++code) font.byteCharacters[std::size_t(code)] = characterOfGlyphName(names[code]);
}

void applyEncoding(ReplayFont& font, pdf_obj* encoding) {
  if (const auto name = po::name(encoding)) {
    applyEncodingName(font, *name);
    return;
  }
  if (!po::isDictionary(encoding)) return;
  // The base encoding goes in first because it replaces the whole table and would otherwise erase
  // the differences.
  if (const auto base = po::name(po::get(encoding, "BaseEncoding"))) applyEncodingName(font, *base);
  pdf_obj* differences = po::get(encoding, "Differences");
  long long code = 0;
  for (int i = 0, n = po::length(differences); i < n && po::isArray(differences); ++i) {
    pdf_obj* item = po::item(differences, i);
    // A number sets the code for the names after it, and each name advances it by one: [65 /B /C]
    // makes code 65 show B and code 66 show C.
    if (const auto start = po::integer(item)) {
      code = *start;
    } else if (const auto glyph = po::name(item)) {
      // A name outside the table is skipped but still counted, so later names keep their codes:
      // after -1, the second name lands on code 0.
      if (code >= 0 && code < 256) font.byteCharacters[std::size_t(code)] = characterOfGlyphName(glyph->c_str());
      ++code;
    }
  }
}

// Reads /ToUnicode into the font's code tables; codes the map does not name keep their encoding's character.
void applyToUnicode(ReplayFont& font, pdf_obj* stream) {
  if (!po::isStream(stream)) return;
  pdf_cmap* cmap = nullptr;
  try {
    cmap = mupdf::guarded([&](fz_context* ctx) {
      pdf_document* doc = pdf_get_bound_document(ctx, stream);
      return doc ? pdf_load_embedded_cmap(ctx, doc, stream) : static_cast<pdf_cmap*>(nullptr);
    });
  } catch (const mupdf::Error&) {
    return;
  }
  if (!cmap) return;
  // One allowance covers all three range lists. Each lookup uses it up, even one that finds
  // nothing, so huge or overlapping ranges cannot make the work unbounded.
  std::uint32_t budget = core::limits::kMaxMappedCodes;
  auto record = [&](std::uint32_t code) {
    if (budget == 0) return;
    --budget;
    int out[8] = {};
    const int count = pdf_lookup_cmap_full(cmap, code, out);
    if (count <= 0) return;
    std::u32string characters;
    // One code may stand for several characters, as a ligature does for f and i; zero and negative
    // values are dropped.
    for (int i = 0; i < count && i < 8; ++i)
      if (out[i] > 0) characters.push_back(char32_t(out[i]));
    if (characters.empty()) return;
    if (font.twoByte)
      font.twoByteCharacters[code] = characters;
    else if (code < 256)
      font.byteCharacters[code] = characters;
  };
  auto recordRange = [&](std::uint32_t low, std::uint32_t high) {
    // Ranges are cut at the largest code the font can use: F0 to 1FF in a single-byte font is
    // walked only to FF.
    const std::uint32_t top = font.twoByte ? 0xFFFF : 0xFF;
    for (std::uint64_t code = low; code <= high && code <= top && budget > 0; ++code) record(std::uint32_t(code));
  };
  // MuPDF keeps narrow ranges, wide ranges and one-to-many mappings in separate lists. An entry of
  // the last holds a single code, so low serves as both ends.
  for (int i = 0; i < cmap->rlen; ++i) recordRange(cmap->ranges[i].low, cmap->ranges[i].high);
  for (int i = 0; i < cmap->xlen; ++i) recordRange(cmap->xranges[i].low, cmap->xranges[i].high);
  for (int i = 0; i < cmap->mlen; ++i) recordRange(cmap->mranges[i].low, cmap->mranges[i].low);
  pdf_drop_cmap(mupdf::context(), cmap);
}

}  // namespace

ReplayFont replayFont(pdf_obj* fontDictionary) {
  ReplayFont font;
  // A missing or unreadable subtype compares unequal and is handled as a single-byte font.
  font.twoByte = po::name(po::get(fontDictionary, "Subtype")) == std::string("Type0");
  if (!font.twoByte) {
    font.first = int(po::integer(po::get(fontDictionary, "FirstChar")).value_or(0));
    pdf_obj* widths = po::get(fontDictionary, "Widths");
    if (po::isArray(widths)) {
      const int n = po::length(widths);
      font.widths.reserve(std::size_t(n));
      // An entry that is not a number becomes 0 instead of being left out, so later widths stay
      // aligned. With a first code of 32, code 65 belongs to index 33.
      for (int i = 0; i < n; ++i) font.widths.push_back(po::number(po::item(widths, i)).value_or(0));
    }
    applyEncoding(font, po::get(fontDictionary, "Encoding"));
  }
  applyToUnicode(font, po::get(fontDictionary, "ToUnicode"));
  return font;
}

FontTables fontWidthTables(pdf_obj* resources) {
  FontTables tables;
  pdf_obj* fonts = po::get(resources, "Font");
  if (!po::isDictionary(fonts)) return tables;
  for (int i = 0, n = po::length(fonts); i < n; ++i) {
    pdf_obj* font = po::value(fonts, i);
    if (!po::isDictionary(font)) continue;
    const auto key = po::name(po::key(fonts, i));
    if (!key) continue;
    tables[QString::fromLatin1(key->data(), qsizetype(key->size()))] = replayFont(font);
  }
  return tables;
}

}  // namespace forms::AppearanceReplay
