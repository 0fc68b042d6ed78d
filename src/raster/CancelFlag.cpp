#include "raster/CancelFlag.h"

#include <algorithm>

namespace raster {
namespace {
// MuPDF reads the abort field while it works on another thread; it is an int, written here atomically.
void abortCookie(fz_cookie& cookie) { __atomic_store_n(&cookie.abort, 1, __ATOMIC_RELEASE); }
}  // namespace

void CancelFlag::cancel() {
  value_.store(true, std::memory_order_release);
  std::lock_guard lock(cookiesLock_);
  for (fz_cookie* cookie : cookies_) abortCookie(*cookie);
}

CancelFlag::CookieLink::CookieLink(const CancelFlag& flag, fz_cookie& cookie) : flag_(flag), cookie_(cookie) {
  std::lock_guard lock(flag_.cookiesLock_);
  flag_.cookies_.push_back(&cookie_);
  // A cancel that came before the cookie was listed has not seen it.
  if (flag_.isCancelled()) abortCookie(cookie_);
}

CancelFlag::CookieLink::~CookieLink() {
  std::lock_guard lock(flag_.cookiesLock_);
  flag_.cookies_.erase(std::find(flag_.cookies_.begin(), flag_.cookies_.end(), &cookie_));
}

}  // namespace raster
