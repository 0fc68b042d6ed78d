#pragma once
// Small documents for the printable copy and its annotation rules, written by the test code.

#include <string>
#include <vector>

#include "forms/NameDrawOp.h"
#include "platform/core/Bytes.h"
#include "platform/gfx/Rect.h"
#include "support/TestSupport.h"

namespace document::testing {

// One 300 x 300 page showing "Page text" with a text field "name" at (50, 50, 100 x 20) whose value is
// `value` and whose appearance stream shows `shown`, followed by the extra annotation dictionaries given
// (each written as its own object and listed in /Annots after the widget), then the other objects given
// (numbered on after the annotations, listed nowhere).
core::Bytes formPage(const std::string& value, const std::string& shown, const std::vector<std::string>& extraAnnotations = {},
                     const std::vector<std::string>& otherObjects = {});

// A stream object of those dictionary entries and that data, its /Length added.
std::string stream(const std::string& entries, const std::string& data);

// A name operation painting `text` in Helvetica 12 into `bounds` on the page.
forms::NameDrawOp nameOp(int pageIndex, const std::string& text, const gfx::Rect& bounds);

// Pages of the given /Rotate values (each 400 x 600 with a crop box inset by 20 and 30 points), every page
// showing "Page N" in Helvetica near its crop box's lower-left corner.
core::Bytes rotatedPages(const std::vector<int>& rotations);

// One page whose text "type three" is set in a Type 3 font drawing each glyph as a box.
core::Bytes typeThreePage();

// A fresh folder for one test's files, removed when the test ends.
class OutputFolder {
 public:
  // Writes the bytes under that name and returns the file's path.
  std::string save(const std::string& name, const core::Bytes& bytes) const;
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  testsupport::TempDir dir_;
};

}  // namespace document::testing
