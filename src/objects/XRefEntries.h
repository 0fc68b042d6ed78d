#pragma once
// One cross-reference entry and the table of in-use entries by object number. The table is a sorted
// vector: sections are read row by row in bulk, merged once, then only looked up, and a million
// objects fit in 32 bytes each.

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace objects {

struct XRefEntry {
  // The object's header ("N G obj") starts at byte `offset` of the file.
  struct Uncompressed {
    std::int64_t offset = 0;
    std::int64_t generation = 0;
    bool operator==(const Uncompressed&) const = default;
  };
  // The object is member number `index` (from 0) of the object stream numbered `objectStream`.
  struct Compressed {
    std::int64_t objectStream = 0;
    std::int64_t index = 0;
    bool operator==(const Compressed&) const = default;
  };
  using Kind = std::variant<Uncompressed, Compressed>;

  Kind kind;
  bool operator==(const XRefEntry&) const = default;
};

class XRefEntryMap {
 public:
  using Item = std::pair<std::int64_t, XRefEntry>;

  // Rows as they were read; a later row for the same number replaces an earlier one.
  void add(std::int64_t objectNumber, XRefEntry entry);
  // Room for `count` more rows, so that a large section is not copied while it grows.
  void reserveMore(std::size_t count);
  // One map of several, newest first: a number takes its entry from the newest map that has it.
  static XRefEntryMap mergedNewestFirst(std::vector<XRefEntryMap> maps);

  const XRefEntry* find(std::int64_t objectNumber) const;
  bool contains(std::int64_t objectNumber) const { return find(objectNumber) != nullptr; }
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The largest object number, 0 when there is none.
  std::int64_t largestObjectNumber() const;

  // Ascending object numbers.
  const std::vector<Item>& items() const;
  std::vector<Item>::const_iterator begin() const { return items().begin(); }
  std::vector<Item>::const_iterator end() const { return items().end(); }

 private:
  void normalise() const;
  // Entries of `newer` replace or join this map's.
  void overrideWith(const XRefEntryMap& newer);

  mutable std::vector<Item> items_;
  mutable bool sorted_ = true;
};

}  // namespace objects
