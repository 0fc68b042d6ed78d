#include "objects/Password.h"

#include <string.h>

namespace objects {

Password::Password(std::string_view text) : text_(text) {}

Password::Password(const Password& other) : text_(other.text_) {}

Password& Password::operator=(const Password& other) {
  if (this != &other) {
    wipe();
    // Reserved first, so that growing the string leaves no old buffer with a password behind.
    text_.reserve(other.text_.size());
    text_.assign(other.text_);
  }
  return *this;
}

// A moved std::string may leave its characters in the source's own buffer; copying and wiping the source
// makes sure they go.
Password::Password(Password&& other) : text_(other.text_) {
  other.wipe();
}

Password& Password::operator=(Password&& other) {
  if (this != &other) {
    *this = static_cast<const Password&>(other);
    other.wipe();
  }
  return *this;
}

Password::~Password() {
  wipe();
}

void Password::wipe() noexcept {
  explicit_bzero(text_.data(), text_.size());
  text_.clear();
}

}  // namespace objects
