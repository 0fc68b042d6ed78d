#include "platform/core/SecretWipe.h"

#include <openssl/crypto.h>

namespace core {

void wipe(void* data, std::size_t size) {
  if (data && size > 0) OPENSSL_cleanse(data, size);
}

void wipe(std::string& secret) {
  // The whole buffer: characters of a longer earlier value may still sit past the current size.
  wipe(secret.data(), secret.capacity());
  secret.clear();
}

}  // namespace core
