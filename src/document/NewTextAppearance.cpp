/*
 * Turns a line of text into an appearance stream and its font by one of two routes. Text with
 * WinAnsi codes goes into the update's table at once; other text is queued in the save state's
 * embeddedLines. writeEmbeddedAppearances draws that queue together, so it has to run after the
 * last addTextAppearance and before the table is turned into the update. Both routes end in
 * addStream, under object numbers the callers reserved.
 */
#include "document/NewTextAppearance.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "document/AppearanceFontServices.h"
#include "document/DictionaryEdits.h"
#include "document/EmbeddedTextAppearance.h"
#include "document/SingleByteEncoding.h"
#include "document/StandardAppearanceFonts.h"

namespace document {
namespace {

void addStream(objects::PDFGraph& graph, NewObjectTable& table, std::int64_t number, ByteView content,
               std::string_view resources, const AppearanceFrame& frame) {
  // Encrypted before the dictionary is built, because the length given there must count the stored
  // bytes, not the plain content.
  const Bytes encrypted = graph.encryptStream(content, number, 0);
  const std::string dictionary = formXObjectDictionary(resources, static_cast<std::int64_t>(encrypted.size()), frame);
  table[number] = serializeObject(number, 0, core::bytesOf(dictionary), ByteView(encrypted));
}

bool addStandardAppearance(objects::PDFGraph& graph, NewObjectTable& table, const NewAppearanceRequest& request,
                           ByteView codes, std::int64_t font, std::int64_t stream) {
  std::vector<ShownText> pieces;
  const double size = request.style.size;
  const auto piece = [&](ByteView shown) {
    const double width = standardTextWidth(request.measureFont, decodeText(shown, winAnsiEncoding()), size);
    return ShownText{literalString(shown), width};
  };
  // A comb needs a width for each character, so "ABC" becomes three pieces; otherwise the whole
  // line is one piece with one width.
  if (request.style.combCells > 0) {
    for (std::uint8_t code : codes) pieces.push_back(piece(ByteView(&code, 1)));
  } else {
    pieces.push_back(piece(codes));
  }
  const std::string content = lineAppearanceContent(request.style, request.frame, pieces);
  const std::string fontDictionary =
      "<< /Type /Font /Subtype /Type1 /BaseFont /" + request.baseFont + " /Encoding /WinAnsiEncoding >>";
  table[font] = serializeObject(font, 0, core::bytesOf(fontDictionary));
  addStream(graph, table, stream, core::bytesOf(content), fontResources(request.style.fontResource, font),
            request.frame);
  return true;
}

void putCarriedObjects(objects::PDFGraph& graph, NewObjectTable& table, const std::vector<CarriedObject>& carried) {
  for (const CarriedObject& object : carried) {
    const Bytes dictionary = graph.encryptStrings(object.dictionary, object.number, 0);
    if (!object.stream) {
      table[object.number] = serializeObject(object.number, 0, dictionary);
      continue;
    }
    const Bytes encrypted = graph.encryptStream(*object.stream, object.number, 0);
    // Set from the encrypted bytes, whose count can differ from the plain stream's, as AES adds an
    // initialisation vector and padding.
    const Bytes sized = settingDictionaryKey(dictionary, "Length", std::to_string(encrypted.size()));
    table[object.number] = serializeObject(object.number, 0, sized, ByteView(encrypted));
  }
}

// Only whether the line can be drawn is known now: it is written with the save's other lines in embedded
// fonts once all are met (writeEmbeddedAppearances).
bool addEmbeddedAppearance(SaveState& state, const NewAppearanceRequest& request, std::int64_t font,
                           std::int64_t stream) {
  // A trial drawing whose result is dropped: every font object gets number 0, so none is taken
  // from state.next for a line that may be refused.
  if (!embeddedTextAppearance(request.text, request.style, request.frame, [] { return std::int64_t{0}; })) return false;
  state.embeddedLines.push_back({{request.text, request.style, request.frame}, font, stream});
  return true;
}

}  // namespace

bool addTextAppearance(SaveState& state, const NewAppearanceRequest& request, std::int64_t font, std::int64_t stream) {
  if (const auto codes = encodeText(request.text, winAnsiEncoding()))
    return addStandardAppearance(state.graph, state.table, request, *codes, font, stream);
  return addEmbeddedAppearance(state, request, font, stream);
}

void writeEmbeddedAppearances(SaveState& state) {
  if (state.embeddedLines.empty()) return;
  // The numbers the callers took for the lines' fonts go to the shared objects first.
  std::vector<std::int64_t> reserved;
  std::vector<LineToDraw> lines;
  for (const EmbeddedLine& line : state.embeddedLines) {
    reserved.push_back(line.font);
    lines.push_back(line.line);
  }
  std::sort(reserved.begin(), reserved.end());
  std::size_t used = 0;
  // Hands out the reserved numbers in ascending order, then new ones: with 12 and 15 reserved and
  // state.next at 20, four calls give 12, 15, 20 and 21.
  const auto numberFor = [&]() { return used < reserved.size() ? reserved[used++] : state.next++; };
  if (const auto drawn = embeddedTextAppearances(std::move(lines), numberFor)) {
    putCarriedObjects(state.graph, state.table, drawn->objects);
    // The lines were collected in queue order, so contents and resources at k belong to the queued
    // line at k.
    for (std::size_t k = 0; k < state.embeddedLines.size(); ++k) {
      const EmbeddedLine& line = state.embeddedLines[k];
      addStream(state.graph, state.table, line.stream, drawn->contents[k], drawn->resources[k], line.line.frame);
    }
  } else {
    // Each line with fonts of its own, as it was drawn when the save met it.
    for (const EmbeddedLine& line : state.embeddedLines) {
      bool first = true;
      // The exchange yields true only once per line: the first object takes the line's reserved
      // font number, later ones take state.next.
      const auto own = [&]() { return std::exchange(first, false) ? line.font : state.next++; };
      const auto drawn = embeddedTextAppearance(line.line.text, line.line.style, line.line.frame, own);
      // Each queued line passed the trial drawing, so a failure here is unexpected; throwing ends
      // the save instead of leaving the line's reserved stream number unwritten.
      if (!drawn) throw std::runtime_error("a new appearance in an embedded font could not be drawn again");
      putCarriedObjects(state.graph, state.table, drawn->objects);
      addStream(state.graph, state.table, line.stream, drawn->content, drawn->resources, line.line.frame);
    }
    // The lines took their reserved numbers through line.font, not through `used`; without this
    // the loop below would write null over their fonts.
    used = reserved.size();
  }
  // Reserved numbers left over are written as null, so that every number up to the update's size is listed.
  for (; used < reserved.size(); ++used) state.table[reserved[used]] = serializeObject(reserved[used], 0, core::bytesOf("null"));
  // Emptied so that a second call does not write the same lines again.
  state.embeddedLines.clear();
}

}  // namespace document
