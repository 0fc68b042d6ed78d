#pragma once
// The one way to call MuPDF: its errors are setjmp/longjmp, ours are C++ exceptions.
// Floor mupdf of the platform layer: MuPDF glue over core; every floor above may use it.
//
//   auto* page = mupdf::guarded([&](fz_context* ctx) { return fz_load_page(ctx, doc, 0); });
//
// The callable runs inside the only fz_try of the program. It must call C functions only and create no C++
// object with a destructor (a longjmp would skip it), and it must not throw. Its result must be trivially
// destructible (pointers, numbers, plain structs). After fz_catch, the MuPDF error is thrown as mupdf::Error.

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/mupdf/Context.h"

namespace mupdf {

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }  // FZ_ERROR_*

 private:
  int code_;
};

namespace detail {
using Thunk = void (*)(fz_context*, void*);
struct Failure {
  int code = 0;
  char message[256] = {};
};
// Runs thunk(ctx, arg) inside fz_try; on an error fills `failure` and returns false. Never throws.
bool runGuarded(fz_context* ctx, Thunk thunk, void* arg, Failure& failure) noexcept;
[[noreturn]] void throwFailure(const Failure& failure);
}  // namespace detail

template <class F>
auto guarded(fz_context* ctx, F&& fn) {
  using R = std::invoke_result_t<F&, fz_context*>;
  static_assert(std::is_void_v<R> || std::is_trivially_destructible_v<R>,
                "values returned from inside fz_try must be trivially destructible");
  detail::Failure failure;
  if constexpr (std::is_void_v<R>) {
    auto thunk = [](fz_context* c, void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(c); };
    if (!detail::runGuarded(ctx, thunk, static_cast<void*>(&fn), failure)) detail::throwFailure(failure);
  } else {
    struct Call {
      std::remove_reference_t<F>* fn;
      std::optional<R> result;
    } call{&fn, std::nullopt};
    auto thunk = [](fz_context* c, void* p) {
      auto* self = static_cast<Call*>(p);
      self->result.emplace((*self->fn)(c));
    };
    if (!detail::runGuarded(ctx, thunk, &call, failure)) detail::throwFailure(failure);
    return *call.result;
  }
}

// The same on the calling thread's own context.
template <class F>
auto guarded(F&& fn) {
  return guarded(context(), std::forward<F>(fn));
}

}  // namespace mupdf
