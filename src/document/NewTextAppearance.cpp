#include "document/NewTextAppearance.h"

#include <algorithm>

#include "document/AppearanceFontServices.h"
#include "document/DictionaryEdits.h"
#include "document/EmbeddedTextAppearance.h"
#include "document/SingleByteEncoding.h"
#include "document/StandardAppearanceFonts.h"

namespace document {
namespace {

void addStream(objects::PDFGraph& graph, NewObjectTable& table, std::int64_t number, ByteView content,
               std::string_view resources, const AppearanceFrame& frame) {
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
    const Bytes sized = settingDictionaryKey(dictionary, "Length", std::to_string(encrypted.size()));
    table[object.number] = serializeObject(object.number, 0, sized, ByteView(encrypted));
  }
}

bool addEmbeddedAppearance(SaveState& state, const NewAppearanceRequest& request, std::int64_t font,
                           std::int64_t stream) {
  EmbeddedLine line{{request.text, request.style, request.frame}, stream, {}};
  const auto numberFor = [&]() -> std::int64_t {
    line.objects.push_back(line.objects.empty() ? font : state.next++);
    return line.objects.back();
  };
  const auto drawn = embeddedTextAppearance(request.text, request.style, request.frame, numberFor);
  if (!drawn) return false;
  putCarriedObjects(state.graph, state.table, drawn->objects);
  addStream(state.graph, state.table, stream, drawn->content, drawn->resources, request.frame);
  state.embeddedLines.push_back(std::move(line));
  return true;
}

}  // namespace

bool addTextAppearance(SaveState& state, const NewAppearanceRequest& request, std::int64_t font, std::int64_t stream) {
  if (const auto codes = encodeText(request.text, winAnsiEncoding()))
    return addStandardAppearance(state.graph, state.table, request, *codes, font, stream);
  return addEmbeddedAppearance(state, request, font, stream);
}

void shareEmbeddedFonts(SaveState& state) {
  if (state.embeddedLines.size() < 2) return;
  // The numbers the appearances' own fonts took go to the shared objects first, so that the update keeps
  // its numbers close together.
  std::vector<std::int64_t> freed;
  std::vector<LineToDraw> lines;
  for (const EmbeddedLine& line : state.embeddedLines) {
    freed.insert(freed.end(), line.objects.begin(), line.objects.end());
    lines.push_back(line.line);
  }
  std::sort(freed.begin(), freed.end());
  std::size_t reused = 0;
  const auto numberFor = [&]() { return reused < freed.size() ? freed[reused++] : state.next++; };
  const auto drawn = embeddedTextAppearances(std::move(lines), numberFor);
  if (!drawn) return;  // each keeps fonts of its own
  for (const std::int64_t number : freed) state.table.erase(number);
  putCarriedObjects(state.graph, state.table, drawn->objects);
  for (std::size_t k = 0; k < state.embeddedLines.size(); ++k) {
    const EmbeddedLine& line = state.embeddedLines[k];
    addStream(state.graph, state.table, line.stream, drawn->contents[k], drawn->resources[k], line.line.frame);
  }
  state.embeddedLines.clear();
}

}  // namespace document
