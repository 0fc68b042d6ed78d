#include "platform/mupdf/Guard.h"

#include <cstring>

namespace mupdf::detail {

// No local is written between the setjmp and the longjmp (each branch returns its own answer), so nothing
// can be clobbered by the jump.
bool runGuarded(fz_context* ctx, Thunk thunk, void* arg, Failure& failure) noexcept {
  fz_try(ctx) { thunk(ctx, arg); }
  fz_catch(ctx) {
    failure.code = fz_caught(ctx);
    const char* message = fz_caught_message(ctx);
    std::strncpy(failure.message, message ? message : "unknown MuPDF error", sizeof failure.message - 1);
    return false;
  }
  return true;
}

void throwFailure(const Failure& failure) { throw Error(failure.code, failure.message); }

}  // namespace mupdf::detail
