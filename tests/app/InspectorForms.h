#pragma once
// Forms written by the inspector's tests and benchmark: fields of every kind the inspector edits, laid
// out down the pages, each a widget of its own (a radio group has two). Kept free of GoogleTest.

#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace apptest {

struct FieldSpec {
  enum class Kind { text, checkbox, radio, choice, signature };
  std::string name;  // UTF-8; written as a text string
  Kind kind = Kind::text;
  int page = 0;
  std::string value;  // /V of a text or choice field, as written
  bool readOnly = false;
  std::vector<std::string> options;  // a choice field's
};

// A field of that name, kind and page, empty and writable.
FieldSpec field(std::string name, FieldSpec::Kind kind = FieldSpec::Kind::text, int page = 0);

// `pages` Letter pages holding the fields in order, 22 to a page at most; no /AcroForm without fields.
// `title`, when not empty, goes into /Info.
core::Bytes formWithFields(const std::vector<FieldSpec>& fields, int pages, const std::string& title = "");

// The class-list form: a cover page, then "Student 1" to "Student 30" on pages 2 and 3 (15 each), and the
// letter boxes "S3L1" to "S3L6" of student 3 on page 2.
std::vector<FieldSpec> classListFields();
// The same and one field of each other kind: text "Teacher", check box "Agree" (on state /Yes), radio group
// "Size" (buttons /S and /L), choice "Grade" (A, B, C) holding "B", signature "Signature", and the read-only
// text "School" holding "Northfield", all on page 4.
std::vector<FieldSpec> classListWithOtherFields();
inline constexpr int kClassListPages = 3;
inline constexpr int kClassListWithOthersPages = 4;

}  // namespace apptest
