#pragma once
// Overwrites passwords and keys before their memory is given back (OPENSSL_cleanse, which the compiler
// may not leave out), so that no copy lingers in freed memory once the work that needed it is done.

#include <cstddef>
#include <string>

namespace core {

void wipe(void* data, std::size_t size);
// Overwrites the characters and empties the string.
void wipe(std::string& secret);

// Wipes a string when the scope ends, however it ends.
class WipedOnExit {
 public:
  explicit WipedOnExit(std::string& secret) : secret_(secret) {}
  ~WipedOnExit() { wipe(secret_); }
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;

 private:
  std::string& secret_;
};

}  // namespace core
