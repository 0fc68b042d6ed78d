#pragma once
// The interactive form's field tree as the writer needs it: fields by their own /T, and how many widgets
// show each appearance stream. Walking /AcroForm /Fields and /Kids reads only the form's own objects, so a
// save of one field in a large file does not read every object of it.

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "objects/PDFGraph.h"

namespace document {

class FormFieldTree {
 public:
  // What the walk found: a pure function of the file's bytes (and the password that opened them), so the
  // saves of one original can share it.
  struct Tables {
    Tables() = default;
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    struct NameHash {
      std::size_t operator()(const QString& name) const noexcept { return qHash(name); }
    };
    // The walk adds an entry per node to each table and they are dropped all at once, so their nodes come
    // from one arena instead of one allocation each.
    std::pmr::monotonic_buffer_resource arena;
    // Hashed: a form of thousands of fields is looked up a few times, and ordered names would cost a
    // string comparison per tree level for each one.
    std::pmr::unordered_multimap<QString, std::int64_t, NameHash> byName{&arena};
    std::pmr::unordered_map<std::int64_t, int> appearanceUsers{&arena};
    std::pmr::unordered_set<std::int64_t> visited{&arena};
  };

  // Walks the graph's form.
  explicit FormFieldTree(objects::PDFGraph& graph);
  // The tables an earlier walk of the same bytes made; nothing is walked.
  FormFieldTree(objects::PDFGraph& graph, std::shared_ptr<const Tables> tables);

  // The objects of the tree whose own /T text equals the name (canonically equivalent), ascending.
  std::vector<std::int64_t> treeObjects(const QString& name) const;
  // The same; when the tree has none, every object of the file whose /T does (a field outside the tree).
  std::vector<std::int64_t> fieldObjects(const QString& name);
  // How many widgets of the tree name the stream as their normal appearance (/AP /N).
  int appearanceUsers(std::int64_t appearance) const;
  const std::shared_ptr<const Tables>& tables() const { return tables_; }

 private:
  void walk(Tables& tables, std::int64_t id, int depth);
  void walkAll(Tables& tables, const std::vector<std::int64_t>& ids, int depth);

  objects::PDFGraph& graph_;
  std::shared_ptr<const Tables> tables_;
};

// A field's /FT or /Ff, from the field itself or the nearest /Parent that has it.
std::string inheritedFieldType(objects::PDFGraph& graph, std::int64_t id);
std::int64_t inheritedFieldFlags(objects::PDFGraph& graph, std::int64_t id);

}  // namespace document
