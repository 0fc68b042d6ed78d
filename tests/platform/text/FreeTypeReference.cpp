/*
 * Drives FreeType directly to give the tests figures to compare against. The constructor opens a
 * face and fixes one large pixel size; a glyph query then loads its glyph at that size, reads the
 * result and scales it to the points asked for. The face has a single glyph slot that the next
 * load overwrites, so each query loads before it reads. A line is built from these queries by
 * moving a pen along the advances.
 */
#include "FreeTypeReference.h"

#include <stdexcept>

#include FT_OUTLINE_H
#include FT_BBOX_H

namespace texttest {
namespace {
constexpr int kPixelsPerUnit = 16;
}

FreeTypeReference::FreeTypeReference(const std::string& path) {
  if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
    throw std::runtime_error("FreeType cannot open " + path);
  }
  FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 1000 units give 16000 pixels,
  // passed as 1024000.
  const FT_F26Dot6 pixels = FT_F26Dot6(face_->units_per_EM) * kPixelsPerUnit * 64;
  FT_Set_Char_Size(face_, 0, pixels, 72, 72);
}

FreeTypeReference::~FreeTypeReference() {
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

double FreeTypeReference::toPoints(double pixels, double pointSize) const {
  // In a face of 1000 units the em is 16000 pixels, so 8000 pixels at 12 points give 6.
  return pixels / (double(face_->units_per_EM) * kPixelsPerUnit) * pointSize;
}

void FreeTypeReference::load(unsigned glyph) const {
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
    throw std::runtime_error("FreeType cannot load a glyph");
  }
}

unsigned FreeTypeReference::glyphFor(char32_t character) const { return FT_Get_Char_Index(face_, character); }

double FreeTypeReference::advance(unsigned glyph, double pointSize) const {
  load(glyph);
  // The linear advance is in 1/65536 pixel, whereas outline coordinates are in 1/64 pixel, hence
  // the two divisors.
  return toPoints(face_->glyph->linearHoriAdvance / 65536.0, pointSize);
}

std::optional<gfx::Rect> FreeTypeReference::inkBounds(unsigned glyph, double pointSize) const {
  load(glyph);
  if (face_->glyph->outline.n_points == 0) return std::nullopt;
  FT_BBox box;
  FT_Outline_Get_BBox(&face_->glyph->outline, &box);
  return gfx::Rect::fromEdges(toPoints(box.xMin / 64.0, pointSize), toPoints(box.yMin / 64.0, pointSize),
                              toPoints(box.xMax / 64.0, pointSize), toPoints(box.yMax / 64.0, pointSize));
}

gfx::Rect FreeTypeReference::controlBox(unsigned glyph, double pointSize) const {
  load(glyph);
  FT_BBox box;
  FT_Outline_Get_CBox(&face_->glyph->outline, &box);
  return gfx::Rect::fromEdges(toPoints(box.xMin / 64.0, pointSize), toPoints(box.yMin / 64.0, pointSize),
                              toPoints(box.xMax / 64.0, pointSize), toPoints(box.yMax / 64.0, pointSize));
}

double FreeTypeReference::ascender(double pointSize) const {
  return double(face_->ascender) / face_->units_per_EM * pointSize;
}

double FreeTypeReference::descender(double pointSize) const {
  return double(face_->descender) / face_->units_per_EM * pointSize;
}

FreeTypeReference::Line FreeTypeReference::line(const std::u32string& text, double pointSize) const {
  Line result;
  for (char32_t character : text) {
    const unsigned glyph = glyphFor(character);
    if (auto ink = inkBounds(glyph, pointSize)) {
      // The width summed so far is the pen position, so the ink must be placed before this glyph's
      // own advance is added.
      const gfx::Rect placed = ink->offsetBy(result.width, 0);
      result.ink = result.ink ? result.ink->united(placed) : placed;
    }
    result.width += advance(glyph, pointSize);
  }
  return result;
}

}  // namespace texttest
