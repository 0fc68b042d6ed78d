#pragma once
// A new appearance for text that no standard font can show (Greek, Cyrillic, CJK …): the line is drawn
// through the PDF builder in a font that has its characters, the builder embeds just the glyphs used,
// and the drawn page's content and font objects are carried over as the appearance stream's content and
// resources, renumbered into the update.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/AppearanceFontServices.h"
#include "document/AppearanceStreams.h"

namespace document {

struct CarriedObject {
  std::int64_t number = 0;
  Bytes dictionary;             // or the value of an object that is not a dictionary (an array)
  std::optional<Bytes> stream;  // Flate-compressed, as its dictionary says
};

struct EmbeddedAppearance {
  Bytes content;               // the appearance stream's content, uncompressed
  std::string resources;       // the /Resources dictionary, referring to `objects`
  std::vector<CarriedObject> objects;
};

// Each carried object takes the number `numberFor` gives next, in the order of `objects`. Nothing when
// drawing or reading back the drawn page fails. `style.fontResource` is not used: the builder names its
// own fonts.
std::optional<EmbeddedAppearance> embeddedTextAppearance(const QString& text, const LineStyle& style,
                                                         const AppearanceFrame& frame,
                                                         const std::function<std::int64_t()>& numberFor);

// Appearances for several lines, drawn together so that each face is carried once, cut down to the glyphs
// of all of them: contents and resources one a line, in order, and the objects they share. Numbered as
// embeddedTextAppearance numbers; nothing when drawing or reading back fails.
struct SharedEmbeddedAppearances {
  std::vector<Bytes> contents;
  std::vector<std::string> resources;
  std::vector<CarriedObject> objects;
};
std::optional<SharedEmbeddedAppearances> embeddedTextAppearances(std::vector<LineToDraw> lines,
                                                                 const std::function<std::int64_t()>& numberFor);

// Every indirect reference "N G R" in the bytes whose N is in the map gets the mapped number and
// generation 0; strings are left alone.
Bytes renumberedReferences(ByteView bytes, const std::vector<std::pair<std::int64_t, std::int64_t>>& map);
// The object numbers of the indirect references in the bytes, in order.
std::vector<std::int64_t> referencesIn(ByteView bytes);

}  // namespace document
