#include "platform/pdf/PageText.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageRun.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

void appendUtf8(std::string& out, char32_t code) {
  char buffer[FZ_UTFMAX];
  const int length = fz_runetochar(buffer, static_cast<int>(code));
  out.append(buffer, length);
}

}  // namespace

std::shared_ptr<const PageText> PageText::extract(Page& page) {
  fz_page* live = page.liveFzPage();
  if (!live) return std::make_shared<PageText>();
  return extract(live, page.pageToUser());
}

std::shared_ptr<const PageText> PageText::extract(fz_page* page, const gfx::Affine& pageToUser) {
  const fz_matrix toUser = gfx::toFz(pageToUser);
  auto result = std::make_shared<PageText>();
  mupdf::StextPageRef text;
  try {
    text = mupdf::extractPageText(page);
  } catch (const mupdf::Error& error) {
    qCWarning(lcDocument, "the text of a page cannot be read: %s", error.what());
    return result;
  }
  // Sized once: growing by doubling frees and allocates most of the page's text several times over.
  std::size_t characters = 0;
  std::size_t lines = 0;
  for (fz_stext_block* block = text.get()->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next, ++lines)
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) ++characters;
  }
  result->characters_.reserve(characters);
  result->lines_.reserve(lines);
  for (fz_stext_block* block = text.get()->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      TextLine textLine;
      textLine.begin = static_cast<int>(result->characters_.size());
      fz_rect lineBounds = fz_empty_rect;
      const int lineIndex = static_cast<int>(result->lines_.size());
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        const fz_rect box = fz_rect_from_quad(fz_transform_quad(ch->quad, toUser));
        result->characters_.push_back({static_cast<char32_t>(ch->c), gfx::fromFz(box), lineIndex});
        lineBounds = fz_union_rect(lineBounds, box);
      }
      textLine.bounds = gfx::fromFz(lineBounds);
      textLine.end = static_cast<int>(result->characters_.size());
      if (textLine.end > textLine.begin) result->lines_.push_back(textLine);
    }
  }
  return result;
}

std::string PageText::text(int begin, int end) const {
  begin = std::clamp(begin, 0, static_cast<int>(characters_.size()));
  end = std::clamp(end, begin, static_cast<int>(characters_.size()));
  std::string out;
  for (int i = begin; i < end; ++i) {
    if (i > begin && characters_[i].line != characters_[i - 1].line) out += '\n';
    appendUtf8(out, characters_[i].code);
  }
  return out;
}

}  // namespace pdf
