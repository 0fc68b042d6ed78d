#pragma once
// The drawn images of pages, kept so that scrolling only copies pixels. One backing per page: the whole page
// at the device's pixel scale, or for very large pages the part around what is visible. Backings of pages
// that are not visible go first, least recently used first, once the store holds more than its budget.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"
#include "platform/ui/PageGeometry.h"

namespace ui {

struct PageBacking {
  QImage image;                 // opaque, device pixels
  QRect deviceRect;             // what it covers, in device pixels from the page's top-left corner
  double pixelScale = 0;        // device pixels per point it was drawn at
  PageGeometry geometry;        // the box and rotation it was drawn with
  std::uint64_t revision = 0;   // the page revision it shows
  std::vector<gfx::Rect> dirty;  // parts to draw again, in PDF user space
  // What the hooks drew when they drew only part of the page (device pixels like deviceRect); the rest is
  // blank, so the backing is drawn again once more than this shows. None: all of deviceRect.
  std::optional<QRect> drawn;
  // The hooks drew the same part again for a view that shows more: the backing stays until the page changes.
  bool drawnSettled = false;

  std::size_t bytes() const { return std::size_t(image.sizeInBytes()); }
};

class PageBackingStore {
 public:
  explicit PageBackingStore(std::size_t budgetBytes = std::size_t(96) << 20) : budget_(budgetBytes) {}

  PageBacking* find(const core::Uuid& page);
  PageBacking& store(const core::Uuid& page, PageBacking backing);
  void markDirty(const core::Uuid& page, const gfx::Rect& userRect);
  void clear();
  // Drops backings of pages not in `keep` until the store fits its budget, oldest use first.
  void trim(const std::unordered_set<core::Uuid>& keep);
  // Drops every backing of a page not in `keep`, whatever the budget.
  void keepOnly(const std::unordered_set<core::Uuid>& keep);

  std::size_t bytes() const;
  std::size_t count() const { return entries_.size(); }
  // Takes effect at the next trim.
  void setBudget(std::size_t budgetBytes) { budget_ = budgetBytes; }

 private:
  struct Entry {
    PageBacking backing;
    std::uint64_t lastUse = 0;
  };
  std::size_t budget_;
  std::uint64_t clock_ = 0;
  std::unordered_map<core::Uuid, Entry> entries_;
};

}  // namespace ui
