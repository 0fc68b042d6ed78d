#include "platform/gfx/FontSubsetter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/core/Bytes.h"
#include "platform/gfx/FontCutting.h"
#include "platform/gfx/GfxLog.h"
#include "platform/gfx/GlyphUsage.h"
#include "platform/mupdf/Guard.h"

namespace gfx {

namespace {

enum class Outlines { trueType, openTypeCff, other };

struct EmbeddedFont {
  pdf_obj* type0 = nullptr;       // owned (a kept reference)
  pdf_obj* descendant = nullptr;  // borrowed from the document
  pdf_obj* descriptor = nullptr;
  pdf_obj* file = nullptr;
  Outlines outlines = Outlines::other;
  const char* baseName = nullptr;
};

// The font objects the PDF writer made for `font` (it finds them again by the font's digest).
EmbeddedFont findEmbedded(pdf_document* doc, fz_font* font) {
  return mupdf::guarded([&](fz_context* ctx) {
    EmbeddedFont f;
    f.type0 = pdf_add_cid_font(ctx, doc, font);
    f.descendant = pdf_array_get(ctx, pdf_dict_get(ctx, f.type0, PDF_NAME(DescendantFonts)), 0);
    f.descriptor = pdf_dict_get(ctx, f.descendant, PDF_NAME(FontDescriptor));
    f.baseName = pdf_to_name(ctx, pdf_dict_get(ctx, f.descendant, PDF_NAME(BaseFont)));
    if ((f.file = pdf_dict_get(ctx, f.descriptor, PDF_NAME(FontFile2)))) {
      f.outlines = Outlines::trueType;
    } else if ((f.file = pdf_dict_get(ctx, f.descriptor, PDF_NAME(FontFile3))) &&
               pdf_name_eq(ctx, pdf_dict_get(ctx, f.file, PDF_NAME(Subtype)), PDF_NAME(OpenType))) {
      f.outlines = Outlines::openTypeCff;
    }
    return f;
  });
}

// HarfBuzz's subsetter over the font's own file. Nothing when it fails.
std::optional<CutFontProgram> cutFont(fz_font* font, Outlines outlines, const std::map<int, int>& glyphs) {
  fz_context* ctx = mupdf::context();
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, font->buffer, &data);
  if (!data || size == 0) return std::nullopt;
  auto* ftFace = static_cast<FT_Face>(fz_font_ft_face(ctx, font));
  const unsigned faceIndex = ftFace ? static_cast<unsigned>(ftFace->face_index & 0xFFFF) : 0;
  std::vector<int> kept;
  kept.reserve(glyphs.size());
  for (const auto& [gid, unicode] : glyphs) kept.push_back(gid);
  return cutFontProgram({data, size}, faceIndex, kept,
                        outlines == Outlines::openTypeCff ? GlyphNumbers::kept : GlyphNumbers::renumbered);
}

// Six capital letters from the font name and glyph set, as subset names carry them.
std::string subsetTag(const std::string& name, const std::map<int, int>& glyphs) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&](std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  for (unsigned char c : name) mix(c);
  for (const auto& [gid, unicode] : glyphs) mix(static_cast<std::uint64_t>(gid) + 0x10000);
  std::string tag(6, 'A');
  for (char& c : tag) {
    c = static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

// A ToUnicode CMap for the codes (old glyph ids) shown, from the characters drawn with them.
std::string toUnicodeCMap(const std::map<int, int>& glyphs) {
  std::vector<std::pair<int, int>> entries;
  for (const auto& [gid, unicode] : glyphs)
    if (unicode > 0 && unicode <= 0x10FFFF && gid <= 0xFFFF) entries.emplace_back(gid, unicode);
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t end = std::min(entries.size(), i + 100);
    s += std::to_string(end - i) + " beginbfchar\n";
    for (size_t k = i; k < end; ++k) {
      s += '<';
      core::appendHex(s, static_cast<unsigned>(entries[k].first), 4);
      s += "> <";
      const unsigned u = static_cast<unsigned>(entries[k].second);
      if (u >= 0x10000) {
        core::appendHex(s, 0xD800 + ((u - 0x10000) >> 10), 4);
        core::appendHex(s, 0xDC00 + ((u - 0x10000) & 0x3FF), 4);
      } else {
        core::appendHex(s, u, 4);
      }
      s += ">\n";
    }
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

std::string cidToGidMap(const std::vector<int>& newGlyphByOld) {
  std::string map(newGlyphByOld.size() * 2, '\0');
  for (size_t i = 0; i < newGlyphByOld.size(); ++i) {
    map[2 * i] = static_cast<char>((newGlyphByOld[i] >> 8) & 0xFF);
    map[2 * i + 1] = static_cast<char>(newGlyphByOld[i] & 0xFF);
  }
  return map;
}

// Call inside guarded.
pdf_obj* addStream(fz_context* ctx, pdf_document* doc, const std::string& bytes) {
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  pdf_obj* ref = nullptr;
  fz_try(ctx) ref = pdf_add_stream(ctx, doc, buf, nullptr, 0);
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
  return ref;
}

void replaceStream(fz_context* ctx, pdf_document* doc, pdf_obj* ref, const std::string& bytes) {
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  fz_try(ctx) pdf_update_stream(ctx, doc, ref, buf, 0);
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
}

void subsetOne(pdf_document* doc, fz_font* font, const std::map<int, int>& glyphs) {
  const EmbeddedFont found = findEmbedded(doc, font);
  mupdf::PdfObjRef type0 = mupdf::PdfObjRef::adopt(found.type0);
  if (!found.file || found.outlines == Outlines::other || !found.baseName) return;

  const std::optional<CutFontProgram> subset = cutFont(font, found.outlines, glyphs);
  if (!subset) {
    qCWarning(lcGfx) << "font could not be cut down, embedded whole:" << found.baseName;
    return;
  }
  // A font cut before (a form value added later in the session) is named from its untagged name again.
  std::string baseName = found.baseName;
  if (baseName.size() > 7 && baseName[6] == '+') baseName.erase(0, 7);
  const std::string subsetName = subsetTag(baseName, glyphs) + "+" + baseName;
  const std::string toUnicode = toUnicodeCMap(glyphs);
  const std::string gidMap = subset->newGlyphByOld.empty() ? std::string() : cidToGidMap(subset->newGlyphByOld);
  const std::string& fontBytes = subset->bytes;
  const bool trueType = found.outlines == Outlines::trueType;

  mupdf::guarded([&](fz_context* ctx) {
    replaceStream(ctx, doc, found.file, fontBytes);
    if (trueType) pdf_dict_put_int(ctx, found.file, PDF_NAME(Length1), static_cast<int64_t>(fontBytes.size()));

    pdf_dict_put_name(ctx, found.type0, PDF_NAME(BaseFont), subsetName.c_str());
    pdf_dict_put_name(ctx, found.descendant, PDF_NAME(BaseFont), subsetName.c_str());
    pdf_dict_put_name(ctx, found.descriptor, PDF_NAME(FontName), subsetName.c_str());
    pdf_dict_put_drop(ctx, found.type0, PDF_NAME(ToUnicode), addStream(ctx, doc, toUnicode));
    if (trueType) pdf_dict_put_drop(ctx, found.descendant, PDF_NAME(CIDToGIDMap), addStream(ctx, doc, gidMap));

    // Widths of the codes shown only, runs of consecutive codes in one array each.
    pdf_obj* widths = pdf_dict_put_array(ctx, found.descendant, PDF_NAME(W), 8);
    pdf_obj* run = nullptr;
    int previous = -2;
    for (const auto& [gid, unicode] : glyphs) {
      if (gid != previous + 1 || !run) {
        pdf_array_push_int(ctx, widths, gid);
        run = pdf_array_push_array(ctx, widths, 4);
      }
      pdf_array_push_int(ctx, run, static_cast<int64_t>(std::lround(fz_advance_glyph(ctx, font, gid, 0) * 1000)));
      previous = gid;
    }
  });
}

}  // namespace

void subsetEmbeddedFonts(pdf_document* doc, const GlyphUsage& usage) {
  if (usage.incomplete()) {
    qCWarning(lcGfx) << "glyph record incomplete: fonts embedded whole";
    return;
  }
  for (const auto& [font, used] : usage.fonts()) {
    if (!font->buffer) continue;
    subsetOne(doc, font, used.unicodeByGlyph);
  }
}

}  // namespace gfx
