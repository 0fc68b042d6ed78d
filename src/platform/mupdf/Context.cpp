#include "platform/mupdf/Context.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/mupdf/AllocationCap.h"

namespace mupdf {
namespace {

std::array<std::mutex, FZ_LOCK_MAX> gLocks;

void lockFn(void*, int lock) { gLocks[size_t(lock)].lock(); }
void unlockFn(void*, int lock) { gLocks[size_t(lock)].unlock(); }

// MuPDF reports every thrown error here as well; the guarded call turns it into an exception, so the log
// only needs it for diagnosis.
void errorFn(void*, const char* message) { qCDebug(lcDocument, "mupdf error: %s", message); }
void warningFn(void*, const char* message) { qCDebug(lcDocument, "mupdf warning: %s", message); }

fz_context* makeRoot() {
  static fz_locks_context locks{nullptr, lockFn, unlockFn};
  fz_context* ctx = fz_new_context(cappedAllocator(), &locks, FZ_STORE_DEFAULT);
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

struct ThreadContext {
  fz_context* ctx = nullptr;
  ~ThreadContext() {
    if (ctx) fz_drop_context(ctx);
  }
};

}  // namespace

fz_context* rootContext() {
  // Never dropped: objects kept by static caches may still refer to it at exit.
  static fz_context* root = makeRoot();
  return root;
}

fz_context* context() {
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

}  // namespace mupdf
