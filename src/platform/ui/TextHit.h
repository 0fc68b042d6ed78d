#pragma once
// Which characters of a page's text a point in page space means, for selecting text with the pointer.
// Points are in the page's PDF user space, like the character boxes of pdf::PageText.

#include <utility>

#include "platform/gfx/Rect.h"

namespace pdf {
class PageText;
}

namespace ui {

enum class SelectionGranularity { characters, words, lines };

// The character whose box holds the point, else the nearest character of the nearest line; -1 without text.
int characterNearest(const pdf::PageText& text, gfx::Point point);
// The gap between characters nearest to the point (0 ... number of characters): after the nearest character
// when the point lies past its middle along its line, else before it.
int caretNearest(const pdf::PageText& text, gfx::Point point);
// [begin, end) widened to whole words (characters that are not white space, within one line) or whole lines.
std::pair<int, int> widenRange(const pdf::PageText& text, int begin, int end, SelectionGranularity granularity);

}  // namespace ui
