#pragma once
// The recorded drawing of each page revision: the page contents, each annotation of the file and each of the
// program's own overlays as separate display lists in the page's PDF user space, so a page is parsed once per
// revision however often it is drawn, and single annotations can be left out when drawing.
//
// Main thread only: recording reads the live document. The lists themselves are immutable.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Uuid.h"
#include "platform/mupdf/Handles.h"

namespace pdf {
class Annotation;
class OverlayAnnotation;
class Page;
}

namespace ui {

struct PageRecording {
  struct Annotation {
    std::shared_ptr<pdf::Annotation> annotation;
    mupdf::DisplayListRef list;
  };
  struct Overlay {
    std::shared_ptr<pdf::OverlayAnnotation> overlay;
    mupdf::DisplayListRef list;
  };
  mupdf::DisplayListRef contents;
  std::vector<Annotation> annotations;  // in the page's /Annots order
  std::vector<Overlay> overlays;        // in the order they were added
};

class PageDisplayLists {
 public:
  explicit PageDisplayLists(std::size_t capacity = 16) : capacity_(capacity) {}

  // The page's recording at `revision`, recorded now when there is none for that revision.
  std::shared_ptr<const PageRecording> recording(pdf::Page& page, std::uint64_t revision);
  void forget(const core::Uuid& page);
  void clear();
  std::size_t size() const { return entries_.size(); }

  static std::shared_ptr<const PageRecording> record(pdf::Page& page);

 private:
  struct Entry {
    std::uint64_t revision = 0;
    std::shared_ptr<const PageRecording> recording;
    std::list<core::Uuid>::iterator use;
  };
  std::size_t capacity_;
  std::unordered_map<core::Uuid, Entry> entries_;
  std::list<core::Uuid> uses_;  // most recent first
};

}  // namespace ui
