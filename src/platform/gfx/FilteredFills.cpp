/*
 * Caches what a filter kept of each text fill. A caller builds a key with keyOf, tries find, and
 * after a miss filters the fill and passes the result to remember, which holds a reference to both
 * text objects until the destructor drops them.
 */
#include "platform/gfx/FilteredFills.h"

#include <bit>
#include <exception>

namespace gfx {

FilteredFills::~FilteredFills() {
  for (const auto& [key, kept] : kept_) {
    // The kept text may be null, which fz_drop_text accepts.
    fz_drop_text(ctx_, kept);
    fz_drop_text(ctx_, key.text);
  }
}

FilteredFills::Key FilteredFills::keyOf(fz_context* ctx, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                                        const float* color) const {
  Key key;
  key.text = text;
  // Comparing bits keeps equality in step with the hash; 0.0 and -0.0 merely count as different
  // fills.
  key.ctm = {std::bit_cast<std::uint32_t>(ctm.a), std::bit_cast<std::uint32_t>(ctm.b),
             std::bit_cast<std::uint32_t>(ctm.c), std::bit_cast<std::uint32_t>(ctm.d),
             std::bit_cast<std::uint32_t>(ctm.e), std::bit_cast<std::uint32_t>(ctm.f)};
  key.colorspace = cs;
  const int n = cs && color ? fz_colorspace_n(ctx, cs) : 0;
  for (int i = 0; i < n && i < FZ_MAX_COLORS; ++i) key.color[i] = std::bit_cast<std::uint32_t>(color[i]);
  key.mode = mode_;
  return key;
}

bool FilteredFills::find(const Key& key, fz_text*& kept) const noexcept {
  const auto found = kept_.find(key);
  if (found == kept_.end()) return false;
  kept = found->second;
  return true;
}

void FilteredFills::remember(fz_context* ctx, const Key& key, fz_text* kept) noexcept {
  try {
    // A key already present keeps its first result and takes no new references.
    if (!kept_.try_emplace(key, kept).second) return;
  } catch (const std::exception&) {
    return;
  }
  fz_keep_text(ctx, key.text);
  fz_keep_text(ctx, kept);
}

std::size_t FilteredFills::KeyHash::operator()(const Key& key) const noexcept {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(key.text);
  const auto mix = [&](std::uint64_t word) { h = (h ^ word) * 0x9E3779B97F4A7C15ull; };
  for (const std::uint32_t word : key.ctm) mix(word);
  mix(reinterpret_cast<std::uintptr_t>(key.colorspace));
  for (const std::uint32_t word : key.color) mix(word);
  mix(static_cast<std::uint64_t>(key.mode));
  // Folds the well-mixed high half into the low bits.
  return static_cast<std::size_t>(h ^ (h >> 32));
}

}  // namespace gfx
