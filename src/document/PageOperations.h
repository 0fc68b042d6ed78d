#pragma once
// Reordering, extracting and inserting pages of an open document. Pages are always copied between
// documents, never shared; copies keep their annotations and their fields join the target's form. The caller
// checks the assembly permission first and reports the change afterwards. Main thread.

#include <memory>
#include <set>
#include <vector>

namespace pdf {
class Document;
}

namespace document {

// Moves the page at the set's lowest index to `target`, a position in the list as it was before the move;
// nothing happens for an empty set, an index or target out of range, or a move onto itself.
void movePage(pdf::Document& document, const std::set<int>& indices, int target);

// A new document with copies of the source's pages at those indices, in ascending order, each once; indices
// outside the source are dropped. Throws UserError(noPages) when no page is left. The source is unchanged.
std::shared_ptr<pdf::Document> extractPages(const std::vector<int>& indices, const pdf::Document& source);

// Copies every page of the source into the target at `position` (clamped to 0 ... the target's page count),
// in order. The source is unchanged.
void insertPages(const pdf::Document& source, pdf::Document& target, int position);

}  // namespace document
