#include "watchdog/LocalUnwinder.h"

#define UNW_LOCAL_ONLY
#include <dlfcn.h>
#include <libunwind.h>

#include <mutex>

#include "watchdog/StackCapture.h"

namespace watchdog {
namespace {

// The header maps each call to an architecture-specific symbol (unw_step -> _ULx86_64_step); spelled
// through the same macros so the names follow the build's architecture.
#define RAV_SYMBOL_TEXT(name) RAV_SYMBOL_TEXT_EXPANDED(name)
#define RAV_SYMBOL_TEXT_EXPANDED(name) #name

struct Entries {
  decltype(&unw_init_local2) initLocal2 = nullptr;
  decltype(&unw_step) step = nullptr;
  decltype(&unw_get_reg) getReg = nullptr;
};

Entries entries;

bool load() {
  void* library = ::dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  Entries found;
  found.initLocal2 = reinterpret_cast<decltype(found.initLocal2)>(::dlsym(library, RAV_SYMBOL_TEXT(unw_init_local2)));
  found.step = reinterpret_cast<decltype(found.step)>(::dlsym(library, RAV_SYMBOL_TEXT(unw_step)));
  found.getReg = reinterpret_cast<decltype(found.getReg)>(::dlsym(library, RAV_SYMBOL_TEXT(unw_get_reg)));
  if (!found.initLocal2 || !found.step || !found.getReg) return false;
  // Without a cache libunwind takes no lock while it unwinds, which a signal handler cannot afford.
  using SetCachingPolicy = decltype(&unw_set_caching_policy);
  auto setCachingPolicy = reinterpret_cast<SetCachingPolicy>(::dlsym(library, RAV_SYMBOL_TEXT(unw_set_caching_policy)));
  auto* localSpace = static_cast<unw_addr_space_t*>(::dlsym(library, RAV_SYMBOL_TEXT(unw_local_addr_space)));
  if (setCachingPolicy && localSpace) setCachingPolicy(*localSpace, UNW_CACHE_NONE);
  entries = found;  // the library stays loaded for the life of the process
  return true;
}

}  // namespace

bool loadLocalUnwinder() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

int unwindSignalContext(void* signalContext, RawFrame* frames, int capacity) {
  if (!entries.initLocal2 || capacity <= 0) return 0;
  unw_cursor_t cursor;
  // On this platform unw_context_t is the ucontext_t the kernel hands to the handler.
  if (entries.initLocal2(&cursor, static_cast<unw_context_t*>(signalContext), UNW_INIT_SIGNAL_FRAME) < 0) return 0;
  int count = 0;
  do {
    unw_word_t address = 0;
    unw_word_t stackPointer = 0;
    if (entries.getReg(&cursor, UNW_REG_IP, &address) < 0 || entries.getReg(&cursor, UNW_REG_SP, &stackPointer) < 0)
      break;
    frames[count].address = address;
    frames[count].stackPointer = stackPointer;
    ++count;
  } while (count < capacity && entries.step(&cursor) > 0);
  return count;
}

}  // namespace watchdog
