#pragma once
// What a font's glyph outlines are made from, as a value: two fonts with equal identities give every glyph id
// the same outline, whichever documents or objects they came from, and fonts that merely share a name do not
// meet. Used from inside MuPDF's device calls: C calls only, nothing thrown.

#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

namespace gfx {

struct FaceIdentity {
  unsigned char digest[16] = {};  // MD5 of the font program's bytes
  std::int32_t faceIndex = 0;     // within a font collection
  std::uint32_t synthetic = 0;    // bold and italic made by the renderer (kFakeBold, kFakeItalic)
  bool operator==(const FaceIdentity&) const = default;
};

// The identity of `font`'s outlines; false when it has none to give: no program bytes (Type 3 and fonts made
// without a buffer) or no outline face. The digest is worked out once per font, under a lock of its own.
bool faceIdentity(fz_context* ctx, fz_font* font, FaceIdentity* identity) noexcept;

// The width a substituted font's glyph is stretched to (MuPDF stretches its outline to the document's width
// for it), in thousandths of an em; -1 when the font does not stretch its glyphs.
int stretchedWidth(fz_font* font, int gid) noexcept;

}  // namespace gfx
