#pragma once
// Recognises the words of a page image with Tesseract and its English data.
// Each call uses its own engine, so calls on different threads do not meet.

#include <atomic>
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
// Once `cancel` is set the engine stops at its next word and nothing is returned: a window that closes or a
// program that quits does not wait for a page being read.
std::vector<Word> recognise(const gfx::Pixmap& image, int dotsPerInch, const std::atomic<bool>* cancel = nullptr);

}  // namespace document::TextRecognition
