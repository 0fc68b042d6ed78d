#pragma once
// A password held for one piece of work, such as a save. Its bytes are overwritten when it goes (and when
// it is moved from), so that no copy lingers in freed memory once the work that needed it is done. It has
// no way to be printed: nothing should ever write it to a log.

#include <string>
#include <string_view>

namespace objects {

class Password {
 public:
  Password() = default;
  explicit Password(std::string_view text);
  Password(const Password& other);
  Password& operator=(const Password& other);
  Password(Password&& other);
  Password& operator=(Password&& other);
  ~Password();

  std::string_view text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  void wipe() noexcept;

  std::string text_;
};

}  // namespace objects
