#pragma once
// The annotations of one page: those of the file, in /Annots order (links and pop-ups included, as the file
// lists them), each as one lasting Annotation object; and the program's own overlays, which only this list
// knows about and no writer ever sees. Owned by its Page; main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

namespace pdf {

class Annotation;
class OverlayAnnotation;
class Page;

class PageAnnotations {
 public:
  explicit PageAnnotations(Page& page) : page_(page) {}
  PageAnnotations(const PageAnnotations&) = delete;
  PageAnnotations& operator=(const PageAnnotations&) = delete;

  // Every annotation dictionary of /Annots, in order. Empty for a page no longer in its document.
  std::vector<std::shared_ptr<Annotation>> all();

  // Puts an annotation that is on no page at the end of this page's list. One that never had an appearance,
  // or was changed while on no page, gets a new one; one that comes back keeps its own. The copy in the file
  // is a new object; the Annotation stays the same object. Throws std::logic_error when it is on a page
  // already or this page is not in a document.
  void add(const std::shared_ptr<Annotation>& annotation);
  // Takes the annotation off this page (its pop-up goes with it); nothing when it is not on this page.
  void remove(const std::shared_ptr<Annotation>& annotation);

  const std::vector<std::shared_ptr<OverlayAnnotation>>& overlays() const { return overlays_; }
  void addOverlay(std::shared_ptr<OverlayAnnotation> overlay);
  void removeOverlay(const OverlayAnnotation& overlay);
  // Removes every overlay of that name; returns how many went.
  int removeOverlaysNamed(std::string_view name);

 private:
  using Key = std::int64_t;  // object number of an indirect entry, else minus the entry's address
  static Key keyOf(pdf_obj* entry);
  // Drops annotations whose dictionaries /Annots no longer lists (MuPDF removes pop-ups with their parent).
  void forgetRemovedEntries();

  Page& page_;
  std::map<Key, std::weak_ptr<Annotation>> byEntry_;
  std::vector<std::shared_ptr<OverlayAnnotation>> overlays_;
};

}  // namespace pdf
