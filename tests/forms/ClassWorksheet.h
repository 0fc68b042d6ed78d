#pragma once
// A class-names worksheet written by the tests, and a class list to fill it with. Kept free of GoogleTest so
// that the benchmarks can use it too.
//
// Each page has 28 "Student n" fields of four sizes and alignments (n counts on across pages), ten letter
// boxes "SnL1" to "SnL10" for its first student, a comb field "Class code p" of 10 cells with background and
// border, a field "Teacher p" turned by 90 degrees, and a field "School p" set in a font the document embeds
// under the name "ClassHand".

#include <string>
#include <vector>

#include <QString>

#include "forms/FieldValues.h"
#include "platform/core/Bytes.h"

namespace formstest {

inline constexpr int kStudentsPerPage = 28;
inline constexpr int kLetterBoxesPerPage = 10;

enum class WorksheetFields {
  all,
  studentsOnly,  // the 28 student name fields alone
};

// `embeddedFontFile`: the font program embedded as "ClassHand" (empty: the first installed of a few DejaVu
// faces other tests do not look up by name; an embedded face also answers to its own PostScript name). The page shows a heading, and a number and a rule at each student's field.
core::Bytes classWorksheet(int pages, const std::string& embeddedFontFile = {},
                           WorksheetFields fields = WorksheetFields::all);

// 28 names: accents, Greek, Polish and Czech letters, an apostrophe, a hyphen, and one name far too long
// for any field.
const std::vector<QString>& classList();
// The index in classList() of the name too long for its field.
inline constexpr int kTooLongName = 8;

// Values for every field of the worksheet: student n gets name (n - 1) % 28 of the class list, the letter
// boxes the characters of their student's name, and the other fields fixed values.
forms::FieldValues classListValues(int pages);

}  // namespace formstest
