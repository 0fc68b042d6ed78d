#include "document/OriginalFormSave.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "document/ButtonFields.h"
#include "document/FieldAppearance.h"
#include "document/FormFieldTree.h"
#include "document/FreeTextAnnotations.h"
#include "document/NeedAppearances.h"
#include "document/NewTextAppearance.h"
#include "document/SavedBytes.h"
#include "document/UpdateSections.h"
#include "platform/core/Log.h"

namespace document::OriginalFormSave {
namespace {

constexpr std::int32_t kFormFillBit = 256;   // /P bit 9
constexpr std::int32_t kAnnotationsBit = 32; // /P bit 6

QString roundedCoordinate(double value) {
  const double rounded = std::round(value);
  if (!std::isfinite(rounded) || rounded <= -9223372036854775808.0 || rounded >= 9223372036854775808.0)
    return QStringLiteral("nan");
  return QString::number(static_cast<qint64>(rounded));
}

void logPermissions(const objects::PDFSecurity& security, bool hasFreeTexts) {
  const bool formFill = (security.permissions() & kFormFillBit) != 0;
  const bool annotations = (security.permissions() & kAnnotationsBit) != 0;
  qCInfo(lcSave, "Incremental save %s formFill=%s annotations=%s", security.aes() ? "AES-128" : "RC4",
         formFill ? "true" : "false", annotations ? "true" : "false");
  if (!formFill) qCWarning(lcSave, "Form filling is not permitted (P bit 9). Saving field values anyway.");
  if (!annotations && hasFreeTexts)
    qCWarning(lcSave,
              "Adding annotations is not permitted (P bit 6). Saving FreeText anyway because the editor already "
              "created it.");
}

}  // namespace

QString FreeText::identity() const {
  const double minX = std::min(x, x + width);
  const double minY = std::min(y, y + height);
  return QString::number(pageIndex) + u'|' + roundedCoordinate(minX) + u'|' + roundedCoordinate(minY) + u'|' +
         roundedCoordinate(std::abs(width)) + u'|' + contents;
}

core::Bytes save(const core::Bytes& templateBytes, const std::map<QString, QString>& values,
                 const std::vector<FreeText>& freeTexts, std::string_view password, FormSaveMemo* memo) {
  return joined(templateBytes, update(templateBytes, values, freeTexts, password, memo));
}

core::Bytes update(const core::Bytes& templateBytes, const std::map<QString, QString>& values,
                   const std::vector<FreeText>& freeTexts, std::string_view password, FormSaveMemo* memo) {
  // Values without a name are left out; the others are read where they stand, as a save of a large form
  // passes every value it holds and only a few of them are new.
  const bool anyNamed = std::any_of(values.begin(), values.end(), [](const auto& entry) { return !entry.first.isEmpty(); });
  if (!anyNamed && freeTexts.empty()) return {};

  std::optional<FormSaveMemo::Use> known;
  if (memo && memo->original().get() == &templateBytes) known.emplace(*memo, password);
  objects::PDFGraph graph = known ? known->graph()
                                  : objects::PDFGraph(objects::PDFGraph::Borrowed{}, templateBytes, std::nullopt, password);
  if (graph.security()) logPermissions(*graph.security(), !freeTexts.empty());

  SaveState state(graph);
  FormFieldTree tree = known && known->tree() ? FormFieldTree(graph, known->tree()) : FormFieldTree(graph);
  if (known) known->setTree(tree.tables());
  std::vector<std::string> missing;
  // std::map orders the names by UTF-16 code units, which is plain string order.
  for (const auto& [name, value] : values) {
    // A name whose fields all showed this value on an earlier save of these bytes writes nothing again.
    if (name.isEmpty() || (known && known->holds(name, value))) continue;
    const std::vector<std::int64_t> ids = tree.fieldObjects(name);
    if (ids.empty()) {
      missing.push_back(name.toStdString());
      continue;
    }
    bool held = true;
    for (std::int64_t id : ids) {
      const std::string type = inheritedFieldType(graph, id);
      if (type == "Sig") continue;
      if (type == "Btn") {
        // What a button writes depends on what this save already wrote to its group.
        held = false;
        writeButtonValue(state, id, value, inheritedFieldFlags(graph, id));
      } else {
        held = writeTextValue(state, tree, id, value) && held;
      }
    }
    if (known && held) known->noteHeld(name, value);
  }
  if (!missing.empty()) throw OriginalFormSaveError::fieldsNotFound(std::move(missing));

  writeFreeTexts(state, freeTexts);
  writeEmbeddedAppearances(state);
  if (state.needsAppearances)
    setNeedAppearances(graph, state.table);
  else if (!state.table.empty() && formNeedsAppearances(graph) && everyValuedFieldShowsValue(state, tree))
    setNeedAppearances(graph, state.table, false);
  if (state.table.empty()) return {};
  return incrementalUpdate(graph.data(), state.table, graph);
}

}  // namespace document::OriginalFormSave
