#pragma once
// The cancellation flag of one render job, shared by everyone who holds the job: its queue slot, the render
// itself and, for thumbnails, the thumbnail store. Set once, never reset.
//
// Reading the flag takes no lock: a render polls it between steps from its worker threads, and the raster
// cache checks it while holding its own lock. MuPDF work in progress (a band being drawn) is stopped through
// its cookie: while a cookie is linked, cancelling sets its abort. The lock over the linked cookies is a leaf
// lock, held only to change or walk that list, so lock order stays trivial.

#include <atomic>
#include <mutex>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace raster {

class CancelFlag {
 public:
  CancelFlag() = default;
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  void cancel();
  bool isCancelled() const { return value_.load(std::memory_order_acquire); }

  // While it lives, cancelling the flag (also before it was made) sets the cookie's abort, and MuPDF stops
  // the work that runs with the cookie at its next step.
  class CookieLink {
   public:
    CookieLink(const CancelFlag& flag, fz_cookie& cookie);
    ~CookieLink();
    CookieLink(const CookieLink&) = delete;
    CookieLink& operator=(const CookieLink&) = delete;

   private:
    const CancelFlag& flag_;
    fz_cookie& cookie_;
  };

 private:
  std::atomic<bool> value_{false};
  mutable std::mutex cookiesLock_;
  mutable std::vector<fz_cookie*> cookies_;
};

}  // namespace raster
