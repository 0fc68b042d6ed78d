#include "platform/pdf/PageText.h"

#include <algorithm>

#include "platform/mupdf/Guard.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

mupdf::StextPageRef structuredText(fz_page* page) {
  return mupdf::StextPageRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    fz_device* device = nullptr;
    fz_var(device);
    fz_try(ctx) {
      fz_stext_options options{};
      device = fz_new_stext_device(ctx, text, &options);
      fz_run_page_contents(ctx, page, device, fz_identity, nullptr);
      fz_close_device(ctx, device);
    }
    fz_always(ctx) fz_drop_device(ctx, device);
    fz_catch(ctx) {
      fz_drop_stext_page(ctx, text);
      fz_rethrow(ctx);
    }
    return text;
  }));
}

void appendUtf8(std::string& out, char32_t code) {
  char buffer[FZ_UTFMAX];
  const int length = fz_runetochar(buffer, static_cast<int>(code));
  out.append(buffer, length);
}

}  // namespace

std::shared_ptr<const PageText> PageText::extract(Page& page) {
  auto result = std::make_shared<PageText>();
  fz_page* live = page.liveFzPage();
  if (!live) return result;
  const auto text = structuredText(live);
  const fz_matrix toUser = page.pageToUser();
  for (fz_stext_block* block = text.get()->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      TextLine textLine;
      textLine.begin = static_cast<int>(result->characters_.size());
      textLine.bounds = fz_empty_rect;
      const int lineIndex = static_cast<int>(result->lines_.size());
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        const fz_rect box = fz_rect_from_quad(fz_transform_quad(ch->quad, toUser));
        result->characters_.push_back({static_cast<char32_t>(ch->c), box, lineIndex});
        textLine.bounds = fz_union_rect(textLine.bounds, box);
      }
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
