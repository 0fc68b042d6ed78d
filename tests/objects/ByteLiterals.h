#pragma once
// Bytes written as text, and back, for the object layer's tests.

#include <string>
#include <string_view>

#include "objects/Syntax.h"

namespace objects::testing {

inline Bytes b(std::string_view text) { return core::bytesOf(text); }
inline std::string text(const Bytes& bytes) { return latin1Text(bytes); }

}  // namespace objects::testing
