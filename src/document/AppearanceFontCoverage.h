#pragma once
// What the font of an existing appearance stream can show: the codes of its single-byte encoding, less
// those its /Differences remap or its /Widths leave out, and, for an embedded font program, only the
// characters the program has glyphs for. Anything this cannot establish (composite and Type 3 fonts, a
// built-in encoding) counts as showing nothing, so the writer makes a new appearance instead.

#include <QString>

#include <optional>

#include "document/SingleByteEncoding.h"
#include "objects/PDFGraph.h"

namespace document {

class FontCoverage {
 public:
  FontCoverage(SingleByteEncoding encoding, std::optional<core::Bytes> program)
      : encoding_(encoding), program_(std::move(program)) {}
  // The value's codes in this font, or nothing when a character cannot be shown.
  std::optional<core::Bytes> encode(const QString& text) const;
  // The text the codes show, or nothing when one of them shows no character of this font.
  std::optional<QString> decode(core::ByteView codes) const;

 private:
  bool programShows(std::u16string_view characters) const;

  SingleByteEncoding encoding_;
  std::optional<core::Bytes> program_;  // the embedded font program, when there is one
};

// The coverage of font resource `name` in the /Resources of the stream dictionary `streamDictionary`.
std::optional<FontCoverage> appearanceFontCoverage(objects::PDFGraph& graph, core::ByteView streamDictionary,
                                                   const std::string& name);

// The coverage of a font dictionary.
std::optional<FontCoverage> fontCoverage(objects::PDFGraph& graph, core::ByteView fontDictionary);

}  // namespace document
