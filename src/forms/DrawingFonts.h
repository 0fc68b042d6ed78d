#pragma once
// Fonts for the names PDF files use (Helv, /F1's base font, ABCDEF+Arial): the installed and standard fonts
// of those names, and the embedded faces that documents brought along. Among several embedded faces of one
// name the drawing document's own face wins (see FontDocumentScope). Any thread; nothing is cached but a
// face's file, which is read once, and what a FontLookupScope remembers while it lasts.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringView>

#include "forms/EmbeddedFontRegistry.h"
#include "platform/text/Font.h"

namespace forms::DocumentFont {

// While a scope lasts, its thread looks up the candidate fonts and matching faces of each font name once,
// for a caller that sets many values in a few fonts. Faces registered meanwhile are seen by the next scope.
// An inner scope changes nothing.
class FontLookupScope {
 public:
  FontLookupScope();
  ~FontLookupScope();
  FontLookupScope(const FontLookupScope&) = delete;
  FontLookupScope& operator=(const FontLookupScope&) = delete;

 private:
  bool outermost_ = false;
};

// The fonts found under the candidate names in their order, then fonts of registered face names that equal
// a candidate ignoring case or contain one; one font per PostScript name and size.
std::vector<text::Font> candidateFonts(const std::string& pdfFontName, double pointSize);

// The font to draw the text with: with two or more embedded faces of the name, the face with the most glyphs
// among the first of: the owner's faces that cover the text, all faces that cover it, the owner's faces with
// a glyph per character, all such faces. Otherwise the first candidate font that covers the text, else the
// first candidate font when it has a glyph per character. Nothing when none qualifies.
std::optional<text::Font> drawingFont(const std::string& pdfFontName, QStringView text, double pointSize);

struct MatchingFaces {
  std::vector<std::size_t> all;    // face indices in registry order
  std::vector<std::size_t> owned;  // those of them owned by the current font owner
};
// Faces with a name equal to a candidate name ignoring case (no substring test).
MatchingFaces matchingFaces(const std::string& pdfFontName);

// A copy of the face after its file has been read; the first thread to finish reading stores the result.
EmbeddedFace loadGraphicsFont(std::size_t faceIndex);

struct FaceFile {
  std::shared_ptr<const text::FontFace> graphics;  // nothing when the file cannot be read
  int glyphCount = 0;
};
// Reads the face from its file, else counts the glyphs of the descriptor's font found by name.
FaceFile readFaceFile(const std::string& file, const text::FaceNames& descriptor);

}  // namespace forms::DocumentFont
