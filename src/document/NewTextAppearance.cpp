#include "document/NewTextAppearance.h"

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

bool addEmbeddedAppearance(objects::PDFGraph& graph, NewObjectTable& table, const NewAppearanceRequest& request,
                           std::int64_t font, std::int64_t stream, std::int64_t& next) {
  bool fontTaken = false;
  const auto numberFor = [&]() -> std::int64_t {
    if (!fontTaken) {
      fontTaken = true;
      return font;
    }
    return next++;
  };
  const auto drawn = embeddedTextAppearance(request.text, request.style, request.frame, numberFor);
  if (!drawn) return false;
  for (const CarriedObject& object : drawn->objects) {
    const Bytes dictionary = graph.encryptStrings(object.dictionary, object.number, 0);
    if (!object.stream) {
      table[object.number] = serializeObject(object.number, 0, dictionary);
      continue;
    }
    const Bytes encrypted = graph.encryptStream(*object.stream, object.number, 0);
    const Bytes sized = settingDictionaryKey(dictionary, "Length", std::to_string(encrypted.size()));
    table[object.number] = serializeObject(object.number, 0, sized, ByteView(encrypted));
  }
  addStream(graph, table, stream, drawn->content, drawn->resources, request.frame);
  return true;
}

}  // namespace

bool addTextAppearance(objects::PDFGraph& graph, NewObjectTable& table, const NewAppearanceRequest& request,
                       std::int64_t font, std::int64_t stream, std::int64_t& next) {
  if (const auto codes = encodeText(request.text, winAnsiEncoding()))
    return addStandardAppearance(graph, table, request, *codes, font, stream);
  return addEmbeddedAppearance(graph, table, request, font, stream, next);
}

}  // namespace document
