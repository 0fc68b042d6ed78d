/*
 * Turns page indices from the caller into valid page moves and copies on the PDF document. Indices
 * are checked or clamped against the current page count first.
 */
#include "document/PageOperations.h"

#include <algorithm>

#include "document/RAVAvidirError.h"
#include "platform/pdf/Document.h"

namespace document {

void movePage(pdf::Document& document, const std::set<int>& indices, int target) {
  if (indices.empty()) return;
  const int source = *indices.begin();
  // The source's own slot disappears from the list the target counts in.
  if (source < target) --target;
  const int count = document.pageCount();
  // Tested after the shift above: with source 1, a target of 2 becomes 1 and nothing moves, while
  // 5 in a five-page document becomes 4, the last place.
  if (source == target || source < 0 || target < 0 || source >= count || target > count) return;
  // After the removal there are count - 1 pages, so the last place is count - 1.
  document.movePage(source, std::min(target, count - 1));
}

std::shared_ptr<pdf::Document> extractPages(const std::vector<int>& indices, const pdf::Document& source) {
  // The set sorts and removes repeats: 4, 1, 4 becomes 1, 4.
  std::set<int> kept;
  for (int index : indices)
    if (index >= 0 && index < source.pageCount()) kept.insert(index);
  if (kept.empty()) throw UserError(RAVAvidirError::noPages);
  auto extracted = pdf::Document::createEmpty();
  const std::vector<int> ordered(kept.begin(), kept.end());
  // Copying no page counts as failure, so an empty document is not returned.
  if (extracted->insertPageCopies(source, ordered, 0) == 0) throw UserError(RAVAvidirError::noPages);
  return extracted;
}

void insertPages(const pdf::Document& source, pdf::Document& target, int position) {
  const int count = source.pageCount();
  if (count <= 0) return;
  std::vector<int> all(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
  target.insertPageCopies(source, all, std::clamp(position, 0, target.pageCount()));
}

}  // namespace document
