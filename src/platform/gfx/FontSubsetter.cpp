#include "platform/gfx/FontSubsetter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/core/Bytes.h"
#include "platform/core/Zlib.h"
#include "platform/gfx/FontCutting.h"
#include "platform/gfx/GfxLog.h"
#include "platform/gfx/GlyphUsage.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/EncodedStream.h"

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

// Up to four hexadecimal digits; 0 for anything else.
unsigned hexValue(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The glyphs an earlier cut kept, with their characters: its widths name the glyphs, and its text map
// (written by toUnicodeCMap) their characters. Nothing for a font that was not cut yet.
std::map<int, int> glyphsCutBefore(const EmbeddedFont& found) {
  std::map<int, int> glyphs;
  const std::string_view name = found.baseName ? found.baseName : "";
  if (name.size() < 8 || name[6] != '+') return glyphs;
  struct Run {
    int first, count;
  };
  pdf_obj* widths = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, found.descendant, PDF_NAME(W)); });
  const int length = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, widths); });
  for (int i = 0; i + 1 < length; i += 2) {
    const Run run = mupdf::guarded([&](fz_context* ctx) {
      return Run{pdf_array_get_int(ctx, widths, i), pdf_array_len(ctx, pdf_array_get(ctx, widths, i + 1))};
    });
    for (int k = 0; k < run.count && run.first >= 0 && run.first + k <= 0xFFFF; ++k) glyphs.emplace(run.first + k, 0);
  }
  pdf_obj* map = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* stream = pdf_dict_get(ctx, found.type0, PDF_NAME(ToUnicode));
    return pdf_is_stream(ctx, stream) ? stream : nullptr;
  });
  if (!map) return glyphs;
  const auto text = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_load_stream(ctx, map); }));
  const std::string_view cmap(reinterpret_cast<const char*>(text.get()->data), text.get()->len);
  // "<gggg> <uuuu>" or "<gggg> <hhhhllll>" (a surrogate pair), one a line.
  for (size_t at = cmap.find("\n<"); at != std::string_view::npos; at = cmap.find("\n<", at + 1)) {
    const size_t close = cmap.find('>', at);
    const size_t open = cmap.find('<', close);
    const size_t end = cmap.find('>', open);
    if (close != at + 6 || open != close + 2 || end == std::string_view::npos) continue;
    const std::string_view hex = cmap.substr(open + 1, end - open - 1);
    const int gid = static_cast<int>(hexValue(cmap.substr(at + 2, 4)));
    unsigned unicode = 0;
    if (hex.size() == 4) {
      unicode = hexValue(hex);
    } else if (hex.size() == 8) {
      const unsigned high = hexValue(hex.substr(0, 4)), low = hexValue(hex.substr(4));
      if (high >= 0xD800 && high < 0xDC00 && low >= 0xDC00 && low < 0xE000)
        unicode = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    }
    if (const auto kept = glyphs.find(gid); kept != glyphs.end()) kept->second = static_cast<int>(unicode);
  }
  return glyphs;
}

core::Bytes deflated(const std::string& bytes) {
  std::optional<core::Bytes> packed = core::deflate(core::bytesOf(bytes), bytes.size() + bytes.size() / 1000 + 1024);
  if (!packed) throw std::runtime_error("a font stream could not be compressed");
  return std::move(*packed);
}

// Call inside guarded.
pdf_obj* addStream(fz_context* ctx, pdf_document* doc, const core::Bytes& deflatedBytes) {
  pdf_obj* dict = pdf_new_dict(ctx, doc, 2);
  pdf_obj* ref = nullptr;
  fz_try(ctx) {
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    ref = mupdf::addEncodedStream(ctx, doc, dict, deflatedBytes);
  }
  fz_always(ctx) pdf_drop_obj(ctx, dict);
  fz_catch(ctx) fz_rethrow(ctx);
  return ref;
}

void replaceStream(fz_context* ctx, pdf_document* doc, pdf_obj* ref, const core::Bytes& deflatedBytes) {
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, deflatedBytes.data(), deflatedBytes.size());
  fz_try(ctx) {
    pdf_dict_put(ctx, ref, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    pdf_dict_del(ctx, ref, PDF_NAME(DecodeParms));
    pdf_update_stream(ctx, doc, ref, buf, 1);
  }
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The stream under the key, written over where there is one already: a cut made again leaves no stream
// behind that nothing uses (an incremental save would carry it).
void putStream(fz_context* ctx, pdf_document* doc, pdf_obj* dict, pdf_obj* key, const core::Bytes& deflatedBytes) {
  pdf_obj* current = pdf_dict_get(ctx, dict, key);
  if (pdf_is_stream(ctx, current))
    replaceStream(ctx, doc, current, deflatedBytes);
  else
    pdf_dict_put_drop(ctx, dict, key, addStream(ctx, doc, deflatedBytes));
}

void subsetOne(pdf_document* doc, fz_font* font, const std::map<int, int>& shown) {
  const EmbeddedFont found = findEmbedded(doc, font);
  mupdf::PdfObjRef type0 = mupdf::PdfObjRef::adopt(found.type0);
  if (!found.file || found.outlines == Outlines::other || !found.baseName) return;
  std::map<int, int> glyphs = glyphsCutBefore(found);
  const bool cutBefore = !glyphs.empty();
  bool grown = false;
  for (const auto& [gid, unicode] : shown) {
    const auto [kept, isNew] = glyphs.emplace(gid, unicode);
    const bool named = kept->second == 0 && unicode > 0;  // a character for a glyph kept without one
    if (named) kept->second = unicode;
    grown = grown || isNew || named;
  }
  // A box moved or redrawn with letters its face's subset has already (the usual case) changes nothing.
  if (cutBefore && !grown) return;

  const std::optional<CutFontProgram> subset = cutFont(font, found.outlines, glyphs);
  if (!subset) {
    qCWarning(lcGfx) << "font could not be cut down, embedded whole:" << found.baseName;
    return;
  }
  // A font cut before (a form value added later in the session) is named from its untagged name again.
  std::string baseName = found.baseName;
  if (baseName.size() > 7 && baseName[6] == '+') baseName.erase(0, 7);
  const std::string subsetName = subsetTag(baseName, glyphs) + "+" + baseName;
  const core::Bytes toUnicode = deflated(toUnicodeCMap(glyphs));
  const core::Bytes gidMap = deflated(subset->newGlyphByOld.empty() ? std::string() : cidToGidMap(subset->newGlyphByOld));
  const core::Bytes fontBytes = deflated(subset->bytes);
  const auto programLength = static_cast<int64_t>(subset->bytes.size());
  const bool trueType = found.outlines == Outlines::trueType;

  mupdf::guarded([&](fz_context* ctx) {
    replaceStream(ctx, doc, found.file, fontBytes);
    if (trueType) pdf_dict_put_int(ctx, found.file, PDF_NAME(Length1), programLength);

    pdf_dict_put_name(ctx, found.type0, PDF_NAME(BaseFont), subsetName.c_str());
    pdf_dict_put_name(ctx, found.descendant, PDF_NAME(BaseFont), subsetName.c_str());
    pdf_dict_put_name(ctx, found.descriptor, PDF_NAME(FontName), subsetName.c_str());
    putStream(ctx, doc, found.type0, PDF_NAME(ToUnicode), toUnicode);
    if (trueType) putStream(ctx, doc, found.descendant, PDF_NAME(CIDToGIDMap), gidMap);

    // Widths of the codes shown only, runs of consecutive codes in one array each. An array object of its own
    // (MuPDF writes the whole face's widths so) is written over, so that no object is left that nothing uses.
    pdf_obj* current = pdf_dict_get(ctx, found.descendant, PDF_NAME(W));
    pdf_obj* widths = pdf_is_indirect(ctx, current) && pdf_is_array(ctx, current)
                          ? current
                          : pdf_dict_put_array(ctx, found.descendant, PDF_NAME(W), 8);
    while (pdf_array_len(ctx, widths) > 0) pdf_array_delete(ctx, widths, pdf_array_len(ctx, widths) - 1);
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
