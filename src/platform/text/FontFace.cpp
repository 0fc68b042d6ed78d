/*
 * Opens one face of a font program in three libraries that all read the same buffer: FreeType for
 * names, metrics and outlines, MuPDF for drawing and HarfBuzz for shaping. load() builds
 * everything or returns null, and the buffer has to outlive what was built on it. Queries
 * afterwards go to the one FreeType face under the face's mutex, because FreeType does not allow a
 * face to be used by two threads at once. HarfBuzz's callbacks take the same path, through
 * glyphForCodePoint() and advance().
 */
#include "platform/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TYPE1_TABLES_H
#include FT_ADVANCES_H

#include <hb.h>

#include <algorithm>
#include <exception>

#include <QString>

#include "platform/gfx/FontCutting.h"
#include "platform/mupdf/Guard.h"
#include "platform/text/MacRoman.h"

namespace text {
namespace {

// One FreeType library for the process. Opening and closing faces must not overlap on one library;
// each face is then used under its own lock.
struct Library {
  std::mutex mutex;
  FT_Library library = nullptr;
  // If this fails, `library` stays null and openFace() then opens nothing.
  Library() { FT_Init_FreeType(&library); }
};

Library& freeType() {
  static Library* shared = new Library;  // never freed: faces may still be closed during exit
  return *shared;
}

// The program's bytes; they stay where they are for as long as the buffer lives.
core::ByteView programBytes(const mupdf::BufferRef& program) {
  unsigned char* data = nullptr;
  const size_t size = mupdf::guarded([&](fz_context* ctx) { return fz_buffer_storage(ctx, program.get(), &data); });
  return {data, size};
}

// FreeType reads from the given memory without copying it, so the caller must keep `program` alive
// until closeFace().
FT_Face openFace(const mupdf::BufferRef& program, FT_Long index) {
  const core::ByteView bytes = programBytes(program);
  Library& lib = freeType();
  std::lock_guard lock(lib.mutex);
  FT_Face face = nullptr;
  if (!lib.library || FT_New_Memory_Face(lib.library, bytes.data(), FT_Long(bytes.size()), index, &face) != 0) {
    return nullptr;
  }
  return face;
}

void closeFace(FT_Face face) {
  if (!face) return;
  Library& lib = freeType();
  std::lock_guard lock(lib.mutex);
  FT_Done_Face(face);
}

QString utf16BigEndian(const FT_Byte* bytes, FT_UInt length) {
  QString text;
  // Each pair of bytes makes one unit, high byte first: 00 41 gives "A". The test on i + 1 drops
  // an odd byte at the end instead of reading past it.
  for (FT_UInt i = 0; i + 1 < length; i += 2) text.append(QChar(char16_t((bytes[i] << 8) | bytes[i + 1])));
  return text;
}

// The full name from the name table: Windows or Unicode records first, then the Macintosh one.
std::string sfntFullName(FT_Face face) {
  // Held back while the loop goes on, since a Windows or Unicode record may still follow and is
  // returned at once. Without either kind the name is empty.
  QString macintosh;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName entry;
    if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != TT_NAME_ID_FULL_NAME) continue;
    if (entry.platform_id == TT_PLATFORM_MICROSOFT || entry.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      return utf16BigEndian(entry.string, entry.string_len).toStdString();
    }
    if (entry.platform_id == TT_PLATFORM_MACINTOSH && entry.encoding_id == TT_MAC_ID_ROMAN && macintosh.isEmpty()) {
      macintosh = decodeMacRoman(core::ByteView(entry.string, entry.string_len));
    }
  }
  return macintosh.toStdString();
}

FaceNames readNames(FT_Face face) {
  FaceNames names;
  if (const char* ps = FT_Get_Postscript_Name(face)) names.postScriptName = ps;
  if (face->family_name) names.familyName = face->family_name;
  if (FT_IS_SFNT(face)) {
    names.fullName = sfntFullName(face);
  } else {
    // Type 1 fonts have no name table; their full name is in the font's own information record.
    PS_FontInfoRec info;
    if (FT_Get_PS_Font_Info(face, &info) == 0 && info.full_name) names.fullName = info.full_name;
  }
  return names;
}

// FreeType calls the sink's functions from C: an exception must not unwind through it. Each function keeps
// what it threw and answers FreeType with an error, which stops the walk; outline() throws it again.
struct OutlineSink {
  gfx::Path path;
  double scale;
  std::exception_ptr failure;
  // No flip is needed: y points up in both the font's units and the result.
  gfx::Point at(const FT_Vector* v) const { return {double(v->x) * scale, double(v->y) * scale}; }
};

template <class Step>
int sinkStep(void* user, Step&& step) {
  auto* sink = static_cast<OutlineSink*>(user);
  try {
    step(*sink);
    return 0;
  } catch (...) {
    sink->failure = std::current_exception();
    return FT_Err_Out_Of_Memory;
  }
}

int sinkMove(const FT_Vector* to, void* user) {
  return sinkStep(user, [&](OutlineSink& sink) {
    // FreeType reports the start of a contour but not its end, so each new start closes the
    // contour before it. The last one is closed in outline().
    if (!sink.path.isEmpty()) sink.path.close();
    sink.path.moveTo(sink.at(to));
  });
}
int sinkLine(const FT_Vector* to, void* user) {
  return sinkStep(user, [&](OutlineSink& sink) { sink.path.lineTo(sink.at(to)); });
}
int sinkConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  return sinkStep(user, [&](OutlineSink& sink) { sink.path.quadTo(sink.at(control), sink.at(to)); });
}
int sinkCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  return sinkStep(user, [&](OutlineSink& sink) { sink.path.curveTo(sink.at(control1), sink.at(control2), sink.at(to)); });
}

// HarfBuzz asks the face itself for characters and advances, so shaped text and the face's own
// answers can never disagree; positioning tables still come from HarfBuzz's reading of the font.
hb_bool_t nominalGlyph(hb_font_t*, void* face, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
  *glyph = static_cast<const FontFace*>(face)->glyphForCodePoint(char32_t(unicode));
  // Glyph 0 is the missing glyph; answering false lets HarfBuzz treat the character as unsupported
  // and try its fallbacks.
  return *glyph != 0;
}

hb_position_t horizontalAdvance(hb_font_t*, void* face, hb_codepoint_t glyph, void*) {
  // Tested before the cast, so that a larger number cannot be cut down to that of another glyph.
  if (glyph > 0xFFFF) return 0;
  // The advance is passed on in font units, which is right only because load() sets the HarfBuzz
  // scale to the units per em.
  return hb_position_t(static_cast<const FontFace*>(face)->advance(GlyphId(glyph)));
}

hb_font_funcs_t* faceFunctions() {
  // Made once and then immutable, so all faces can share it on any thread; which face is meant
  // arrives as the callbacks' `face` argument.
  static hb_font_funcs_t* funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();
    hb_font_funcs_set_nominal_glyph_func(f, nominalGlyph, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advance_func(f, horizontalAdvance, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

// A file that cannot be read gives an empty reference, which faceCount() answers with 0 and load()
// with null.
mupdf::BufferRef FontFace::readProgram(const std::string& path) {
  try {
    return mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_read_file(ctx, path.c_str()); }));
  } catch (const mupdf::Error&) {
    return {};
  }
}

// The caller's bytes may go away after this. Unlike in readProgram(), an error from MuPDF is
// passed on to the caller.
mupdf::BufferRef FontFace::copyProgram(core::ByteView bytes) {
  return mupdf::BufferRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size()); }));
}

int FontFace::faceCount(const mupdf::BufferRef& program) {
  if (!program) return 0;
  FT_Face face = openFace(program, -1);  // index -1 only tells how many faces there are
  if (!face) return 0;
  const int count = int(face->num_faces);
  closeFace(face);
  return count;
}

std::shared_ptr<const FontFace> FontFace::load(const mupdf::BufferRef& program, int index,
                                               const std::string& sourceFile) {
  if (!program || index < 0) return nullptr;
  FT_Face ftFace = openFace(program, index);
  if (!ftFace) return nullptr;

  std::shared_ptr<FontFace> face(new FontFace);
  face->program_ = program;
  // From here on the face owns ftFace, so an early return below closes it through the destructor.
  face->ftFace_ = ftFace;
  face->sourceFile_ = sourceFile;
  face->index_ = index;
  face->names_ = readNames(ftFace);

  // The first map that can be selected stays active in FreeType, and characterMap_ records which
  // one it is. The two must agree, because glyphForCodePoint() chooses by characterMap_ what
  // number to look up.
  if (FT_Select_Charmap(ftFace, FT_ENCODING_UNICODE) == 0) {
    face->characterMap_ = CharacterMap::unicode;
  } else if (FT_Select_Charmap(ftFace, FT_ENCODING_MS_SYMBOL) == 0) {
    face->characterMap_ = CharacterMap::symbol;
  } else if (FT_Select_Charmap(ftFace, FT_ENCODING_APPLE_ROMAN) == 0) {
    face->characterMap_ = CharacterMap::macRoman;
  }

  // A font that is not scalable states 0 here; the substitute keeps Font::scale() from dividing by
  // zero.
  face->unitsPerEm_ = ftFace->units_per_EM > 0 ? ftFace->units_per_EM : 1000;
  face->glyphCount_ = int(ftFace->num_glyphs);
  face->ascender_ = ftFace->ascender;
  face->descender_ = ftFace->descender;
  // The descender is normally negative, so the difference is the full height of a line: 1900 -
  // (-500) = 2400, and a stated height of 2500 leaves a gap of 100. A height below that sum gives
  // 0, not a negative gap.
  face->lineGap_ = std::max(0.0, double(ftFace->height) - (face->ascender_ - face->descender_));
  face->boundingBox_ = gfx::Rect::fromEdges(ftFace->bbox.xMin, ftFace->bbox.yMin, ftFace->bbox.xMax, ftFace->bbox.yMax);

  const std::string fzName = face->names_.postScriptName.empty() ? "Embedded" : face->names_.postScriptName;
  try {
    face->fzFont_ = mupdf::FontRef::adopt(mupdf::guarded([&](fz_context* ctx) {
      return fz_new_font_from_buffer(ctx, fzName.c_str(), program.get(), index, 0);
    }));
  } catch (const mupdf::Error&) {
    return nullptr;  // what MuPDF cannot draw is no use as a font
  }

  const core::ByteView bytes = programBytes(program);
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);  // the face keeps the program alive
  hb_face_t* hbFace = hb_face_create(blob, unsigned(index));
  hb_font_t* tables = hb_font_create(hbFace);
  hb_font_set_scale(tables, face->unitsPerEm_, face->unitsPerEm_);
  // The sub-font answers with the functions set on it and leaves everything else to `tables`.
  face->shapingFont_ = hb_font_create_sub_font(tables);
  // HarfBuzz gets a plain pointer and holds no share of the face: the face owns this font, so a
  // share would keep both alive forever.
  hb_font_set_funcs(face->shapingFont_, faceFunctions(), face.get(), nullptr);
  hb_font_make_immutable(face->shapingFont_);
  // These give up only the local references; shapingFont_ keeps its parent font, and through it
  // the HarfBuzz face and the blob.
  hb_font_destroy(tables);
  hb_face_destroy(hbFace);
  hb_blob_destroy(blob);
  return face;
}

FontFace::~FontFace() {
  // The shaping font goes first, since its callbacks use ftFace_. The program's bytes are released
  // only after this body, with the members, so both libraries can still read them here.
  if (shapingFont_) hb_font_destroy(shapingFont_);
  closeFace(ftFace_);
}

GlyphId FontFace::glyphForCodePoint(char32_t codePoint) const {
  std::lock_guard lock(mutex_);
  FT_UInt glyph = 0;
  switch (characterMap_) {
    case CharacterMap::unicode:
      glyph = FT_Get_Char_Index(ftFace_, codePoint);
      break;
    case CharacterMap::symbol:
      // Symbol fonts place their characters either at the byte itself or at U+F000 + byte.
      glyph = FT_Get_Char_Index(ftFace_, codePoint);
      // Byte 0x41, for example, is tried as U+0041 and then as U+F041. Characters from 0x100
      // upward have no such second place.
      if (glyph == 0 && codePoint < 0x100) glyph = FT_Get_Char_Index(ftFace_, 0xF000 + codePoint);
      break;
    case CharacterMap::macRoman:
      // This map is indexed by Mac Roman bytes, so the character is converted first: "é", U+00E9,
      // is looked up as 0x8E. A character outside that set gives glyph 0.
      if (auto byte = macRomanByte(codePoint)) glyph = FT_Get_Char_Index(ftFace_, *byte);
      break;
    case CharacterMap::none:
      break;
  }
  return glyph <= 0xFFFF ? GlyphId(glyph) : 0;
}

GlyphId FontFace::glyphNamed(const std::string& name) const {
  if (name.empty()) return 0;
  std::lock_guard lock(mutex_);
  if (!FT_HAS_GLYPH_NAMES(ftFace_)) return 0;
  const FT_UInt glyph = FT_Get_Name_Index(ftFace_, name.c_str());
  return glyph <= 0xFFFF ? GlyphId(glyph) : 0;
}

double FontFace::advance(GlyphId glyph) const {
  std::lock_guard lock(mutex_);
  FT_Fixed advance = 0;
  // Without scaling FreeType returns whole font units, not 16.16 fixed point, so the value needs
  // no division. A glyph out of range, or one FreeType cannot measure, has advance 0.
  if (glyph >= glyphCount_ || FT_Get_Advance(ftFace_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return double(advance);
}

std::shared_ptr<const FontFace> FontFace::cutDownTo(std::span<const GlyphId> glyphs) const {
  const core::ByteView bytes = programBytes(program_);
  const std::vector<int> kept(glyphs.begin(), glyphs.end());
  // The line is shaped already: outlines and metrics are all a drawing needs.
  const std::optional<gfx::CutFontProgram> cut =
      gfx::cutFontProgram({bytes.data(), bytes.size()}, unsigned(index_), kept, gfx::GlyphNumbers::kept);
  if (!cut) return nullptr;
  // The cut bytes are local to this call, so they are copied into a buffer the new face can own.
  // The new program is opened at index 0, whatever this face's own index was.
  return load(copyProgram(core::ByteView(reinterpret_cast<const std::uint8_t*>(cut->bytes.data()), cut->bytes.size())),
              0, sourceFile_);
}

// Takes no lock: callers hold mutex_ and keep it while they read the glyph slot, which the next
// load overwrites. Bitmap glyphs are refused because they have no outline.
bool FontFace::loadGlyph(GlyphId glyph) const {
  return glyph < glyphCount_ && FT_Load_Glyph(ftFace_, glyph, FT_LOAD_NO_SCALE) == 0 &&
         ftFace_->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

std::optional<gfx::Rect> FontFace::inkBounds(GlyphId glyph) const {
  std::lock_guard lock(mutex_);
  if (auto known = inkBounds_.find(glyph); known != inkBounds_.end()) return known->second;
  // Glyphs without ink are remembered too, so a space is loaded only once.
  return inkBounds_[glyph] = readInkBounds(glyph);
}

std::optional<gfx::Rect> FontFace::readInkBounds(GlyphId glyph) const {
  if (!loadGlyph(glyph) || ftFace_->glyph->outline.n_points == 0) return std::nullopt;
  // FreeType finds curve extremes in whole units of the outline; in 1/1024 font units they are exact enough.
  constexpr double kSubunits = 1024;
  const FT_Matrix magnify{FT_Fixed(kSubunits * 65536), 0, 0, FT_Fixed(kSubunits * 65536)};
  // Enlarges the outline in the slot itself: a point at 500 becomes 512000, and dividing by 1024
  // below brings it back to 500. outline() is unaffected, as it loads the glyph anew.
  FT_Outline_Transform(&ftFace_->glyph->outline, &magnify);
  FT_BBox box;
  FT_Outline_Get_BBox(&ftFace_->glyph->outline, &box);
  return gfx::Rect::fromEdges(box.xMin / kSubunits, box.yMin / kSubunits, box.xMax / kSubunits, box.yMax / kSubunits);
}

gfx::Path FontFace::outline(GlyphId glyph, double scale) const {
  OutlineSink sink{{}, scale, {}};
  std::lock_guard lock(mutex_);
  if (!loadGlyph(glyph)) return {};
  static const FT_Outline_Funcs funcs{sinkMove, sinkLine, sinkConic, sinkCubic, 0, 0};
  const FT_Error error = FT_Outline_Decompose(&ftFace_->glyph->outline, &funcs, &sink);
  // Tested before `error`, because a step that threw also makes the walk return an error and would
  // otherwise pass for an empty glyph.
  if (sink.failure) std::rethrow_exception(sink.failure);
  // An outline FreeType cannot walk shows nothing rather than part of a glyph.
  if (error) return {};
  if (!sink.path.isEmpty()) sink.path.close();
  // A member of a local object is not moved on return by itself; without std::move the path would
  // be copied.
  return std::move(sink.path);
}

}  // namespace text
