#pragma once
// The glyphs a relay's fill filter kept of each text fill, for a caller that draws the same display list
// several times (in bands) with the same filter: each fill is then filtered once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

extern "C" {
#include <mupdf/fitz.h>
}

namespace gfx {

class FilteredFills {
 public:
  // What a fill was filtered as: the text object (kept alive here, so its address stays its own), its ctm,
  // colour space and colour, and the filter's mode.
  struct Key {
    const fz_text* text = nullptr;
    std::array<std::uint32_t, 6> ctm{};
    const fz_colorspace* colorspace = nullptr;
    std::array<std::uint32_t, FZ_MAX_COLORS> color{};
    int mode = 0;
    bool operator==(const Key&) const = default;
  };

  explicit FilteredFills(fz_context* ctx) : ctx_(ctx) {}
  ~FilteredFills();
  FilteredFills(const FilteredFills&) = delete;
  FilteredFills& operator=(const FilteredFills&) = delete;

  // The filter answers differently in each mode (for example while other content is drawn): fills are
  // remembered per mode.
  void setMode(int mode) { mode_ = mode; }

  Key keyOf(fz_context* ctx, const fz_text* text, fz_matrix ctm, fz_colorspace* cs, const float* color) const;
  // Whether the fill was filtered; `kept` is then what the filter kept (borrowed; nullptr: nothing was left
  // out). Never throws.
  bool find(const Key& key, fz_text*& kept) const noexcept;
  // Remembers the fill's kept glyphs (nullptr: nothing left out), keeping both text objects. Never throws:
  // when memory runs short the fill is just not remembered.
  void remember(fz_context* ctx, const Key& key, fz_text* kept) noexcept;

 private:
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };
  fz_context* ctx_;
  int mode_ = 0;
  std::unordered_map<Key, fz_text*, KeyHash> kept_;
};

}  // namespace gfx
