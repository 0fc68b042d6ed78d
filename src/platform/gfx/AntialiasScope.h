#pragma once
// MuPDF's antialiasing level belongs to the thread's context, not to a device: set it for one draw and put
// the previous level back afterwards, so targets with different levels can share a thread.

#include <optional>

extern "C" {
#include <mupdf/fitz.h>
}

namespace gfx {

class AntialiasScope {
 public:
  // Nothing: leave the level alone (targets that do not rasterise).
  explicit AntialiasScope(std::optional<int> graphicsBits);
  ~AntialiasScope();
  AntialiasScope(const AntialiasScope&) = delete;
  AntialiasScope& operator=(const AntialiasScope&) = delete;

 private:
  fz_context* ctx_ = nullptr;
  int graphics_ = 0;
  int text_ = 0;
};

}  // namespace gfx
