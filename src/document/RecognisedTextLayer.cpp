#include "document/RecognisedTextLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/InvisibleTextLayer.h"
#include "document/TextRecognition.h"
#include "platform/core/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"

namespace document {

namespace {

// Tesseract reads best at about 300 dots per inch; a huge page is read at less so that its image stays
// within a bounded size.
constexpr int kDotsPerInch = 300;
constexpr double kMaxPixels = 24'000'000;

bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0xa0 || c == 0; }

}  // namespace

bool lacksTextLayer(pdf::Page& page) {
  const auto text = page.text();
  if (!text) return true;
  return std::all_of(text->codes().begin(), text->codes().end(), isBlank);
}

int addRecognisedTextLayers(pdf::Document& document) {
  int pagesWithWords = 0;
  for (int index = 0; index < document.pageCount(); ++index) {
    const auto page = document.page(index);
    if (!page || !lacksTextLayer(*page)) continue;
    // The page as it is shown (rotation applied), so that Tesseract sees its lines upright.
    const gfx::Rect box = page->bounds(pdf::Box::crop).standardized();
    const int rotation = page->rotation();
    const bool sideways = rotation == 90 || rotation == 270;
    const double shownWidth = sideways ? box.height : box.width, shownHeight = sideways ? box.width : box.height;
    if (shownWidth <= 0 || shownHeight <= 0) continue;
    double scale = kDotsPerInch / 72.0;
    scale = std::min(scale, std::sqrt(kMaxPixels / (shownWidth * shownHeight)));
    const int width = std::max(1, int(std::lround(shownWidth * scale)));
    const int height = std::max(1, int(std::lround(shownHeight * scale)));
    const gfx::Affine userToShown = pdf::displayTransform(box, rotation);
    const auto shownToUser = userToShown.inverted();
    if (!shownToUser) continue;

    std::vector<TextRecognition::Word> recognised;
    try {
      gfx::Pixmap image = gfx::Pixmap::opaque(width, height, gfx::Rgba::white(), gfx::PixelOrder::rgba);
      {
        gfx::Context context = gfx::Context::forPixmap(image);
        context.scale(double(width) / shownWidth, double(height) / shownHeight);
        context.concat(userToShown);
        pdf::drawPage(context, *page);
        context.finish();
      }
      recognised = TextRecognition::recognise(image, int(std::lround(scale * 72)));
    } catch (const std::exception& error) {
      qCWarning(lcDocument, "page %d could not be read for text recognition: %s", index + 1, error.what());
      continue;
    }

    std::vector<PlacedWord> words;
    words.reserve(recognised.size());
    const double pointsPerPixelX = shownWidth / width, pointsPerPixelY = shownHeight / height;
    for (const auto& word : recognised) {
      // Image rows run down from the top; the shown page's y runs up from its bottom.
      const gfx::Rect shownBox{word.left * pointsPerPixelX, shownHeight - word.bottom * pointsPerPixelY,
                               (word.right - word.left) * pointsPerPixelX, (word.bottom - word.top) * pointsPerPixelY};
      words.push_back({word.text, shownBox});
    }
    if (words.empty()) continue;
    addInvisibleText(*page, words, *shownToUser);
    ++pagesWithWords;
  }
  return pagesWithWords;
}

}  // namespace document
