#pragma once
// The recorded drawing of each page revision: the page contents, each annotation of the file and each of the
// program's own overlays as separate display lists in the page's PDF user space, so a page is parsed once per
// revision however often it is drawn, and single annotations can be left out when drawing.
//
// Main thread only: recording reads the live document. A recording is immutable once made and may be read
// by any thread, but it holds live annotation objects (for identity): it is released on the main thread.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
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
    bool skipped = false;  // the skip predicate's answer when the page was recorded
  };
  struct Overlay {
    std::shared_ptr<pdf::OverlayAnnotation> overlay;
    mupdf::DisplayListRef list;
  };
  mupdf::DisplayListRef contents;       // empty when the contents are read from a reader copy instead
  std::vector<Annotation> annotations;  // in the page's /Annots order
  std::vector<Overlay> overlays;        // in the order they were added
};

// How a page is recorded: with or without its contents, and which annotations are left out (true skips).
struct RecordingOptions {
  bool contents = true;
  std::function<bool(const pdf::Page&, const pdf::Annotation&)> skip;
};

class PageDisplayLists {
 public:
  explicit PageDisplayLists(std::size_t capacity = 16) : capacity_(capacity) {}

  // The page's recording at `revision`, recorded now when there is none for that revision with the contents
  // `options` ask for.
  std::shared_ptr<const PageRecording> recording(pdf::Page& page, std::uint64_t revision,
                                                 const RecordingOptions& options = {});
  void forget(const core::Uuid& page);
  // Forgets every recording but those of the pages in `keep`.
  void keepOnly(const std::unordered_set<core::Uuid>& keep);
  void clear();
  std::size_t size() const { return entries_.size(); }

  static std::shared_ptr<const PageRecording> record(pdf::Page& page, const RecordingOptions& options = {});

 private:
  struct Entry {
    std::uint64_t revision = 0;
    bool withContents = true;
    std::shared_ptr<const PageRecording> recording;
    std::list<core::Uuid>::iterator use;
  };
  std::size_t capacity_;
  std::unordered_map<core::Uuid, Entry> entries_;
  std::list<core::Uuid> uses_;  // most recent first
};

}  // namespace ui
