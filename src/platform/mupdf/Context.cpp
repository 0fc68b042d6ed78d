#include "platform/mupdf/Context.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/core/Log.h"
#include "platform/mupdf/AllocationCap.h"

namespace mupdf {
namespace {

using Locks = std::array<std::mutex, FZ_LOCK_MAX>;

void lockFn(void* locks, int lock) { (*static_cast<Locks*>(locks))[size_t(lock)].lock(); }
void unlockFn(void* locks, int lock) { (*static_cast<Locks*>(locks))[size_t(lock)].unlock(); }

// MuPDF reports every thrown error here as well; the guarded call turns it into an exception, so the log
// only needs it for diagnosis.
void errorFn(void*, const char* message) { qCDebug(lcDocument, "mupdf error: %s", message); }
void warningFn(void*, const char* message) { qCDebug(lcDocument, "mupdf warning: %s", message); }

// `locks` must outlive the context (MuPDF copies the struct, not what it points to); without them the
// context and anything cloned from it may only be used by one thread at a time.
fz_context* makeRoot(Locks* locks, std::size_t store) {
  fz_locks_context callbacks{locks, lockFn, unlockFn};
  fz_context* ctx = fz_new_context(cappedAllocator(), locks ? &callbacks : nullptr, store);
  if (!ctx) {
    qCCritical(lcDocument, "cannot create the MuPDF context");
    std::abort();
  }
  // Set before any clone: clones inherit the callbacks.
  fz_set_error_callback(ctx, errorFn, nullptr);
  fz_set_warning_callback(ctx, warningFn, nullptr);
  fz_try(ctx) { fz_register_document_handlers(ctx); }
  fz_catch(ctx) {
    qCCritical(lcDocument, "cannot register MuPDF document handlers: %s", fz_caught_message(ctx));
  }
  return ctx;
}

// A separate root holds the document copies of one worker: a quarter of the default store is plenty.
constexpr std::size_t kSeparateRootStore = FZ_STORE_DEFAULT / 4;

// Set while the thread holds a SeparateRoot.
thread_local fz_context* tBorrowed = nullptr;

struct ThreadContext {
  fz_context* ctx = nullptr;
  ~ThreadContext() {
    if (ctx) fz_drop_context(ctx);
  }
};

}  // namespace

fz_context* rootContext() {
  // Never dropped: objects kept by static caches may still refer to it at exit.
  static Locks locks;
  static fz_context* root = makeRoot(&locks, FZ_STORE_DEFAULT);
  return root;
}

fz_context* context() {
  if (tBorrowed) return tBorrowed;
  thread_local ThreadContext local;
  if (!local.ctx) {
    local.ctx = fz_clone_context(rootContext());
    if (!local.ctx) {
      qCCritical(lcDocument, "cannot clone the MuPDF context");
      std::abort();
    }
  }
  return local.ctx;
}

// Lent to one thread at a time (the pool's lock orders the hand-overs), so it runs without locks: MuPDF takes
// one for every allocation, free and glyph advance, and those calls were a tenth of a text worker's time.
struct detail::PooledRoot {
  fz_context* ctx = nullptr;
};

namespace {
std::mutex gPoolLock;
// Never dropped, like the main root; as many as were ever held at once. The list itself is never destroyed
// either: emptied by static destruction, it would leave the roots unreachable, which the leak checker
// reports.
std::vector<detail::PooledRoot*>& idleRoots() {
  static auto* roots = new std::vector<detail::PooledRoot*>;
  return *roots;
}
}  // namespace

SeparateRoot::SeparateRoot() : root_(nullptr), previous_(tBorrowed) {
  {
    std::lock_guard hold(gPoolLock);
    if (!idleRoots().empty()) {
      root_ = idleRoots().back();
      idleRoots().pop_back();
    }
  }
  if (!root_) {
    root_ = new detail::PooledRoot;
    root_->ctx = makeRoot(nullptr, kSeparateRootStore);
  }
  tBorrowed = root_->ctx;
}

SeparateRoot::~SeparateRoot() {
  tBorrowed = previous_;
  // What this worker loaded stays out of the next one's way.
  fz_empty_store(root_->ctx);
  std::lock_guard hold(gPoolLock);
  idleRoots().push_back(root_);
}

}  // namespace mupdf
