// Opens arbitrary bytes as an object graph and fetches every object it lists (object streams and
// encrypted files included), then runs the writer's lookups and string re-encoding over them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/OriginalFormSaveError.h"
#include "objects/PDFGraph.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    objects::PDFGraph graph(objects::Bytes(data, data + size));
    std::vector<std::int64_t> ids;
    for (const auto& [id, entry] : graph.entries()) ids.push_back(id);
    for (std::int64_t id : ids) {
      const auto object = graph.object(id);
      if (!object || !object->dictionary) continue;
      graph.textValue("DA", id);
      graph.encryptStrings(*object->dictionary, id, object->generation);
      if (object->stream) graph.encryptStream(*object->stream, id, object->generation);
    }
    graph.fieldObjects(QStringLiteral("Name"));
    std::vector<std::int64_t> pages;
    graph.collectPageIDs(graph.root(), pages);
  } catch (const objects::OriginalFormSaveError&) {
  }
  return 0;
}
