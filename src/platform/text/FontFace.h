#pragma once
// One face of a font program (TrueType, OpenType, Type 1, bare CFF), loaded once and shared by every Font
// made from it. Metrics and outlines are in font units, y up, unhinted. Every member may be called from
// several threads at once: FreeType's face is used under the face's own lock, the HarfBuzz font is
// immutable and the MuPDF font has MuPDF's locks.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/core/Bytes.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"

struct FT_FaceRec_;
struct hb_font_t;

namespace text {

using GlyphId = std::uint16_t;  // 0 is "no glyph"

struct FaceNames {
  std::string postScriptName;
  std::string fullName;    // "Nimbus Sans Bold"; may be empty
  std::string familyName;  // "Nimbus Sans"; may be empty
};

class FontFace {
 public:
  // The bytes of a font file, or an empty reference when the file cannot be read.
  static mupdf::BufferRef readProgram(const std::string& path);
  static mupdf::BufferRef copyProgram(core::ByteView bytes);
  // How many faces the program holds (a collection holds several); 0 when FreeType cannot read it.
  static int faceCount(const mupdf::BufferRef& program);
  // Face `index` of the program; nothing when it cannot be read. `sourceFile` only labels the face.
  static std::shared_ptr<const FontFace> load(const mupdf::BufferRef& program, int index,
                                              const std::string& sourceFile = {});

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const FaceNames& names() const { return names_; }
  const std::string& sourceFile() const { return sourceFile_; }  // empty for fonts made from bytes
  int index() const { return index_; }

  int unitsPerEm() const { return unitsPerEm_; }
  int glyphCount() const { return glyphCount_; }
  double ascender() const { return ascender_; }    // above the baseline, positive
  double descender() const { return descender_; }  // below the baseline, usually negative
  double lineGap() const { return lineGap_; }
  gfx::Rect boundingBox() const { return boundingBox_; }

  // The glyph the face's character map gives for a Unicode scalar value; 0 when there is none.
  GlyphId glyphForCodePoint(char32_t codePoint) const;
  // The glyph of that PostScript glyph name ("space", "A", "quoteright"); 0 when there is none.
  GlyphId glyphNamed(const std::string& name) const;
  double advance(GlyphId glyph) const;
  // Exact bounds of the glyph's outline; nothing for a glyph without ink (a space) or outline. Each glyph's
  // outline is read once: every measured line asks again.
  std::optional<gfx::Rect> inkBounds(GlyphId glyph) const;
  // The outline scaled by `scale` (points per font unit, say); empty when the glyph has none or FreeType
  // cannot walk it. Throws what building the path throws (std::bad_alloc).
  gfx::Path outline(GlyphId glyph, double scale) const;

  // A copy of the face that holds only these glyphs (and the glyphs they are built of), each under its own
  // number, without hinting or layout tables: what a PDF embeds for a line already shaped with this face.
  // Nothing when the program cannot be cut (Type 1, bare CFF).
  std::shared_ptr<const FontFace> cutDownTo(std::span<const GlyphId> glyphs) const;

  fz_font* fzFont() const { return fzFont_.get(); }
  // A HarfBuzz font at a scale of one font unit, whose character map and advances are this face's own.
  hb_font_t* shapingFont() const { return shapingFont_; }

 private:
  FontFace() = default;
  bool loadGlyph(GlyphId glyph) const;  // with mutex_ held
  std::optional<gfx::Rect> readInkBounds(GlyphId glyph) const;  // with mutex_ held

  mupdf::BufferRef program_;
  mupdf::FontRef fzFont_;
  FT_FaceRec_* ftFace_ = nullptr;
  hb_font_t* shapingFont_ = nullptr;
  mutable std::mutex mutex_;  // guards ftFace_ and inkBounds_
  mutable std::unordered_map<GlyphId, std::optional<gfx::Rect>> inkBounds_;

  enum class CharacterMap { unicode, symbol, macRoman, none };
  CharacterMap characterMap_ = CharacterMap::none;
  FaceNames names_;
  std::string sourceFile_;
  int index_ = 0;
  int unitsPerEm_ = 1000;
  int glyphCount_ = 0;
  double ascender_ = 0;
  double descender_ = 0;
  double lineGap_ = 0;
  gfx::Rect boundingBox_;
};

}  // namespace text
