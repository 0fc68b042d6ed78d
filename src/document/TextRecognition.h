#pragma once
// Recognises the words of a page image with Tesseract and its English data.
// Each call uses its own engine, so calls on different threads do not meet.

#include <string>
#include <vector>

namespace gfx {
class Pixmap;
}

namespace document::TextRecognition {

struct Word {
  std::string text;  // UTF-8
  // The word's box in image pixels, rows counted from the top.
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The words in reading order; none when the engine or its English data is missing, or nothing is read.
std::vector<Word> recognise(const gfx::Pixmap& image, int dotsPerInch);

}  // namespace document::TextRecognition
