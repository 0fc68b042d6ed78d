#pragma once
// PDF files written by the tests object by object, with a classic cross-reference table.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace pdf {
class Document;
}

namespace formstest {

class FixturePdf {
 public:
  // Adds an object ("<< /Type /Font ... >>") and returns its number; "N 0 R" refers to it.
  int add(const std::string& object);
  // Adds a stream of raw (unfiltered) data; `entries` go into its dictionary besides /Length.
  int addStream(const std::string& entries, core::ByteView data);
  // Numbers an object that is written later with set(), for objects that refer to each other.
  int reserve();
  void set(int number, const std::string& object);

  // The file, with the catalog given.
  core::Bytes bytes(int catalog) const;

 private:
  std::vector<core::Bytes> objects_;  // object i + 1
};

std::string ref(int number);

// A font dictionary with a descriptor holding font files under the given keys ("FontFile2" -> bytes).
// Empty names are left out of the dictionaries.
struct FontFiles {
  std::string baseFont;        // /BaseFont of the font
  std::string descriptorName;  // /FontName of the descriptor
  std::vector<std::pair<std::string, core::Bytes>> files;
};
int addTrueTypeFont(FixturePdf& pdf, const FontFiles& font);

// One Letter page; the entries are spliced in as written ("/F1 5 0 R", "/Annots [...]").
core::Bytes onePageDocument(FixturePdf& pdf, const std::string& acroFormFonts, const std::string& pageEntries = {},
                            const std::string& catalogEntries = {}, const std::string& pagesEntries = {});

// A form XObject (an appearance stream) whose resources hold the font.
int addAppearanceStream(FixturePdf& pdf, int font);

std::shared_ptr<pdf::Document> openDocument(const core::Bytes& bytes);

}  // namespace formstest
