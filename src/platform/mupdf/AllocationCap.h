#pragma once
// Caps what MuPDF may allocate on the calling thread while a scope is open. MuPDF decodes content streams
// as it runs them, so a page whose contents inflate to gigabytes grows a display list, a text page or a
// content buffer without bound; under a cap the allocation that would pass it fails, MuPDF throws its
// memory error, and the caller treats the page as unreadable.
//
//   mupdf::AllocationCap cap(core::limits::kPageContentMemoryLimit);
//   ... guarded MuPDF calls ...
//   if (cap.reached()) log it
//
// Counted are the bytes allocated minus the bytes freed by this thread's MuPDF calls since the scope
// opened. Scopes nest; the innermost one counts. Every context made by mupdf::context() uses the counting
// allocator.

#include <cstddef>

extern "C" {
#include <mupdf/fitz.h>
}

namespace mupdf {

class AllocationCap {
 public:
  // What happens after the first refusal: page contents refuse every later growth (MuPDF empties its store
  // and retries, which must not buy the run more room); opening a file refuses only what would pass the
  // limit, so that MuPDF can go on to rebuild a table it could not allocate from the objects it finds.
  enum class AfterRefusal { refuseAll, refuseWhatPasses };
  explicit AllocationCap(std::size_t limit, AfterRefusal after = AfterRefusal::refuseAll);
  ~AllocationCap();
  AllocationCap(const AllocationCap&) = delete;
  AllocationCap& operator=(const AllocationCap&) = delete;

  // True once an allocation was refused because it would have passed the limit; with refuseAll every
  // later one that grows memory is refused too.
  bool reached() const { return reached_; }
  // The most this scope held at once, in bytes.
  std::size_t peak() const { return peak_ > 0 ? static_cast<std::size_t>(peak_) : 0; }
  // Bytes allocated minus bytes freed since the scope opened (below zero when it freed older memory).
  long long balance() const { return used_; }

 private:
  friend struct CapAccounting;
  std::size_t limit_;
  AfterRefusal after_;
  long long used_ = 0;
  long long peak_ = 0;
  bool reached_ = false;
  AllocationCap* outer_;
};

// The allocator MuPDF's root context is made with.
fz_alloc_context* cappedAllocator();

}  // namespace mupdf
