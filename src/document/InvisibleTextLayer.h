#pragma once
// Writes words onto a page as text that is not painted (render mode 3): other readers can select, copy and
// search them where they stand on the page, and the page looks as it did. Main thread (live document).

#include <string>
#include <vector>

#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"

namespace pdf {
class Page;
}

namespace document {

struct PlacedWord {
  std::string text;  // UTF-8
  gfx::Rect box;     // where the word shows, in the upright space of `toUser` below (points, y up)
};

// Adds the words as one content stream drawn after the page's own, which is wrapped in q/Q so that a state it
// leaves behind cannot move them. `toUser` maps the words' space to the page's user space (for a rotated
// page, from the page as it is shown). Each word is stretched to fill its box. Characters the writer's font
// cannot encode become "?". Nothing happens for no words.
void addInvisibleText(pdf::Page& page, const std::vector<PlacedWord>& words, const gfx::Affine& toUser);

}  // namespace document
