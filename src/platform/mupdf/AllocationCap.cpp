#include "platform/mupdf/AllocationCap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

namespace mupdf {

namespace {

// How many caps are open on any thread: while none is, allocations skip the accounting (and the
// thread-local lookup) altogether.
std::atomic<int> gOpenCaps{0};
// The library is linked into executables only, so the cheap initial-exec access is safe.
thread_local AllocationCap* tCurrent __attribute__((tls_model("initial-exec"))) = nullptr;

AllocationCap* currentCap() { return gOpenCaps.load(std::memory_order_relaxed) == 0 ? nullptr : tCurrent; }

}  // namespace

// Plain C-style callbacks: MuPDF calls them from inside its own error handling.
struct CapAccounting {
  // Once refused, a scope refuses every further growth: MuPDF frees its store when an allocation fails
  // and tries again, which must not buy the run more room.
  static bool admit(AllocationCap* cap, std::size_t more) {
    if (!cap) return true;
    const bool refusingAll = cap->reached_ && cap->after_ == AllocationCap::AfterRefusal::refuseAll;
    if (refusingAll || cap->used_ + static_cast<long long>(more) > static_cast<long long>(cap->limit_)) {
      cap->reached_ = true;
      return false;
    }
    return true;
  }
  static void charge(AllocationCap* cap, long long bytes) {
    cap->used_ += bytes;
    if (cap->used_ > cap->peak_) cap->peak_ = cap->used_;
  }

  static void* allocate(void*, std::size_t size) {
    AllocationCap* cap = currentCap();
    if (!cap) return std::malloc(size);
    if (!admit(cap, size)) return nullptr;
    void* p = std::malloc(size);
    if (p) charge(cap, static_cast<long long>(malloc_usable_size(p)));
    return p;
  }
  static void* reallocate(void*, void* old, std::size_t size) {
    AllocationCap* cap = currentCap();
    if (!cap) return std::realloc(old, size);
    const std::size_t before = old ? malloc_usable_size(old) : 0;
    if (size > before && !admit(cap, size - before)) return nullptr;
    void* p = std::realloc(old, size);
    if (p || size == 0) charge(cap, static_cast<long long>(p ? malloc_usable_size(p) : 0) - static_cast<long long>(before));
    return p;
  }
  static void release(void*, void* p) {
    if (!p) return;
    if (AllocationCap* cap = currentCap()) charge(cap, -static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
  }
};

AllocationCap::AllocationCap(std::size_t limit, AfterRefusal after) : limit_(limit), after_(after), outer_(tCurrent) {
  tCurrent = this;
  gOpenCaps.fetch_add(1, std::memory_order_relaxed);
}

AllocationCap::~AllocationCap() {
  gOpenCaps.fetch_sub(1, std::memory_order_relaxed);
  tCurrent = outer_;
}

fz_alloc_context* cappedAllocator() {
  static fz_alloc_context allocator{nullptr, CapAccounting::allocate, CapAccounting::reallocate, CapAccounting::release};
  return &allocator;
}

}  // namespace mupdf
