#include "document/FormFieldTree.h"

#include <algorithm>
#include <vector>

#include "document/ResolvedValues.h"
#include "objects/Dictionary.h"
#include "objects/Syntax.h"
#include "objects/XRefSections.h"
#include "platform/core/InputLimits.h"

namespace document {
namespace {

using core::limits::kMaxTreeDepth;

// Trimmed as the form index trims the names it lists, and canonically decomposed.
QString canonical(const QString& name) {
  // Names in ASCII without white space at either end, by far the most common, are their own canonical form.
  const auto plain = [](QChar c) { return c.unicode() < 0x80; };
  const bool trimmed = name.isEmpty() || (!name.front().isSpace() && !name.back().isSpace());
  if (trimmed && std::all_of(name.begin(), name.end(), plain)) return name;
  return name.trimmed().normalized(QString::NormalizationForm_D);
}

// The dictionary that holds the key: the object's own, else the nearest ancestor's along /Parent.
// Read in place and without a set: a save asks this for every field it is given, and nearly every field
// holds the key itself or one level up.
template <typename Read>
auto inherited(objects::PDFGraph& graph, std::int64_t id, Read read) -> decltype(read(core::Bytes{})) {
  std::vector<std::int64_t> seen;
  for (int depth = 0; depth < kMaxTreeDepth && std::find(seen.begin(), seen.end(), id) == seen.end(); ++depth) {
    seen.push_back(id);
    const objects::PDFObject* object = graph.objectInPlace(id);
    if (!object || !object->dictionary) break;
    if (auto value = read(*object->dictionary)) return value;
    const auto parent = objects::dictionaryValueInPlace("Parent", *object->dictionary);
    const auto parentID = parent ? referencedObject(*parent) : std::nullopt;
    if (!parentID) break;
    id = *parentID;
  }
  return std::nullopt;
}

}  // namespace

FormFieldTree::FormFieldTree(objects::PDFGraph& graph) : graph_(graph) {
  auto tables = std::make_shared<Tables>();
  tables_ = tables;
  const auto catalogue = graph_.object(graph_.root());
  if (!catalogue || !catalogue->dictionary) return;
  const auto form = dictionaryUnder(graph_, *catalogue->dictionary, "AcroForm");
  if (!form) return;
  const auto fields = objects::dictionaryValue("Fields", *form);
  if (!fields) return;
  const std::vector<std::int64_t> ids = objects::referenceIDs(*fields);
  // Most forms are one level deep: room for every field at once, rather than growing as the walk goes.
  tables->visited.reserve(ids.size());
  tables->byName.reserve(ids.size());
  tables->appearanceUsers.reserve(ids.size());
  walkAll(*tables, ids, 0);
}

FormFieldTree::FormFieldTree(objects::PDFGraph& graph, std::shared_ptr<const Tables> tables)
    : graph_(graph), tables_(std::move(tables)) {}

void FormFieldTree::walkAll(Tables& tables, const std::vector<std::int64_t>& ids, int depth) {
  // Fields of a large file lie far apart in it: each one is asked for a few fields ahead of its reading.
  constexpr std::size_t kAhead = 8;
  for (std::size_t k = 0; k < std::min(kAhead, ids.size()); ++k) graph_.prefetch(ids[k]);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (k + kAhead < ids.size()) graph_.prefetch(ids[k + kAhead]);
    walk(tables, ids[k], depth);
  }
}

void FormFieldTree::walk(Tables& tables, std::int64_t id, int depth) {
  if (depth >= kMaxTreeDepth || !tables.visited.insert(id).second) return;
  // Read in place: a large form has thousands of nodes, and the walk needs three of each one's keys.
  const objects::PDFObject* object = graph_.objectInPlace(id);
  if (!object || !object->dictionary) return;
  std::optional<core::ByteView> title, appearance, kids;
  objects::visitDictionaryEntries(*object->dictionary, [&](std::string_view key, core::ByteView value) {
    auto* slot = key == "T" ? &title : key == "AP" ? &appearance : key == "Kids" ? &kids : nullptr;
    if (slot) *slot = value;
  });
  if (title) {
    // Strings of an unencrypted file are read as they stand; the graph decrypts the others.
    const auto name = graph_.security() ? graph_.textValue("T", id) : objects::textStringValue(*title);
    if (name) tables.byName.emplace(canonical(*name), id);
  }
  if (appearance)
    if (const auto normal = objects::dictionaryValueInPlace("N", *appearance))
      if (const auto stream = referencedObject(*normal)) ++tables.appearanceUsers[*stream];
  if (kids)
    walkAll(tables, objects::referenceIDs(*kids), depth + 1);
}

std::vector<std::int64_t> FormFieldTree::treeObjects(const QString& name) const {
  std::vector<std::int64_t> ids;
  const auto [first, last] = tables_->byName.equal_range(canonical(name));
  for (auto it = first; it != last; ++it) ids.push_back(it->second);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<std::int64_t> FormFieldTree::fieldObjects(const QString& name) {
  std::vector<std::int64_t> ids = treeObjects(name);
  return ids.empty() ? graph_.fieldObjects(name) : ids;
}

int FormFieldTree::appearanceUsers(std::int64_t appearance) const {
  const auto found = tables_->appearanceUsers.find(appearance);
  return found == tables_->appearanceUsers.end() ? 0 : found->second;
}

std::string inheritedFieldType(objects::PDFGraph& graph, std::int64_t id) {
  return inherited(graph, id, [](const core::Bytes& d) { return objects::nameValue("FT", d); }).value_or("");
}

std::int64_t inheritedFieldFlags(objects::PDFGraph& graph, std::int64_t id) {
  return inherited(graph, id, [](const core::Bytes& d) { return objects::integerValue("Ff", d); }).value_or(0);
}

}  // namespace document
