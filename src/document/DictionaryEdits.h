#pragma once
// Edits of an existing object's dictionary as bytes: whatever an edit does not touch is copied byte for
// byte. Keys are given without "/"; value texts are ASCII. On bytes that cannot be walked (no "<<", an
// entry that does not start with "/", a value without an end, no closing ">>") the input comes back unchanged.

#include <cstdint>
#include <string_view>

#include "document/UpdateFormat.h"

namespace document {

// Every top-level entry of the key gets the value; a missing key is added before the closing ">>".
Bytes settingDictionaryKey(ByteView dictionary, std::string_view key, std::string_view value);
// Every top-level entry of the key is dropped.
Bytes removingDictionaryKey(ByteView dictionary, std::string_view key);
// Adds "number 0 R" at the end of the key's array value, or sets the key to a one-element array when the
// value is absent or not an array. An indirect array (the value "45 0 R") is the caller's to extend.
Bytes appendingReference(ByteView dictionary, std::string_view key, std::int64_t number);
// The one-entry array text of an indirect reference's array, extended: "[1 0 R]" + 5 -> "[1 0 R 5 0 R ]".
Bytes arrayWithReference(ByteView array, std::int64_t number);

}  // namespace document
