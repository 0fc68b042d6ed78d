#include "platform/mupdf/Guard.h"

#include <cstring>

namespace mupdf::detail {

bool runGuarded(fz_context* ctx, Thunk thunk, void* arg, Failure& failure) noexcept {
  bool ok = true;
  fz_try(ctx) { thunk(ctx, arg); }
  fz_catch(ctx) {
    ok = false;
    failure.code = fz_caught(ctx);
    const char* message = fz_caught_message(ctx);
    std::strncpy(failure.message, message ? message : "unknown MuPDF error", sizeof failure.message - 1);
  }
  return ok;
}

void throwFailure(const Failure& failure) { throw Error(failure.code, failure.message); }

}  // namespace mupdf::detail
