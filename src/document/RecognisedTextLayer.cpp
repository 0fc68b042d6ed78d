#include "document/RecognisedTextLayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "document/InvisibleTextLayer.h"
#include "document/TextRecognition.h"
#include "platform/core/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/Reader.h"

namespace document {

namespace {

// Tesseract reads best at about 300 dots per inch; a huge page is read at less so that its image stays
// within a bounded size.
constexpr int kDotsPerInch = 300;
constexpr double kMaxPixels = 24'000'000;

bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0xa0 || c == 0; }

}  // namespace

bool lacksTextLayer(pdf::Page& page) {
  const auto text = page.ownText();
  if (!text) return true;
  return std::all_of(text->codes().begin(), text->codes().end(), isBlank);
}

namespace {

// The page as it is shown (rotation applied), so that Tesseract sees its lines upright; `draw` draws it in
// user space.
std::optional<RecognitionImage> renderShown(const gfx::Rect& cropBox, int rotation,
                                            const std::function<void(gfx::Context&)>& draw) {
  const gfx::Rect box = cropBox.standardized();
  const bool sideways = rotation == 90 || rotation == 270;
  const double shownWidth = sideways ? box.height : box.width, shownHeight = sideways ? box.width : box.height;
  if (shownWidth <= 0 || shownHeight <= 0) return std::nullopt;
  double scale = kDotsPerInch / 72.0;
  scale = std::min(scale, std::sqrt(kMaxPixels / (shownWidth * shownHeight)));
  const int width = std::max(1, int(std::lround(shownWidth * scale)));
  const int height = std::max(1, int(std::lround(shownHeight * scale)));
  const gfx::Affine userToShown = pdf::displayTransform(box, rotation);
  const auto shownToUser = userToShown.inverted();
  if (!shownToUser) return std::nullopt;
  try {
    gfx::Pixmap image = gfx::Pixmap::opaque(width, height, gfx::Rgba::white(), gfx::PixelOrder::rgba);
    {
      gfx::Context context = gfx::Context::forPixmap(image);
      context.scale(double(width) / shownWidth, double(height) / shownHeight);
      context.concat(userToShown);
      draw(context);
      context.finish();
    }
    return RecognitionImage{std::move(image), int(std::lround(scale * 72)), shownWidth, shownHeight, *shownToUser};
  } catch (const std::exception& error) {
    qCWarning(lcDocument, "a page could not be drawn for text recognition: %s", error.what());
    return std::nullopt;
  }
}

}  // namespace

std::optional<RecognitionImage> renderForRecognition(pdf::Page& page) {
  return renderShown(page.bounds(pdf::Box::crop), page.rotation(),
                     [&page](gfx::Context& context) { pdf::drawPage(context, page); });
}

std::optional<RecognitionImage> renderForRecognition(const pdf::Reader& reader, int index) {
  const auto box = reader.pageBox(index, pdf::Box::crop);
  const auto rotation = reader.pageRotation(index);
  const mupdf::DisplayListRef contents = reader.recordContents(index);
  if (!box || !rotation || !contents) return std::nullopt;
  return renderShown(*box, *rotation, [&](gfx::Context& context) {
    // Recorded contents are not clipped to the crop box.
    context.clipToRect(box->standardized());
    context.drawDisplayList(contents);
  });
}

std::vector<std::vector<PlacedWord>> placeRecognisedWords(const RecognitionImage& image,
                                                          const std::vector<TextRecognition::Word>& words) {
  std::vector<std::vector<PlacedWord>> lines;
  const double pointsPerPixelX = image.shownWidth / image.image.width();
  const double pointsPerPixelY = image.shownHeight / image.image.height();
  const TextRecognition::Word* previous = nullptr;
  for (const auto& word : words) {
    // Words come in reading order; one whose middle is level with the word before continues its line.
    const int middle = (word.top + word.bottom) / 2;
    if (!previous || middle < previous->top || middle > previous->bottom) lines.emplace_back();
    previous = &word;
    // Image rows run down from the top; the shown page's y runs up from its bottom.
    const gfx::Rect shownBox{word.left * pointsPerPixelX, image.shownHeight - word.bottom * pointsPerPixelY,
                             (word.right - word.left) * pointsPerPixelX, (word.bottom - word.top) * pointsPerPixelY};
    lines.back().push_back({word.text, shownBox});
  }
  return lines;
}

std::shared_ptr<const pdf::PageText> recognisedPageText(const RecognitionImage& image,
                                                        const std::vector<std::vector<PlacedWord>>& lines) {
  std::vector<std::vector<pdf::PageText::Word>> userLines;
  userLines.reserve(lines.size());
  for (const auto& line : lines) {
    auto& userLine = userLines.emplace_back();
    for (const PlacedWord& word : line) userLine.push_back({word.text, image.shownToUser.apply(word.box)});
  }
  // The upright page reads left to right; on a turned page that runs another way in user space.
  return pdf::PageText::fromWords(userLines, image.shownToUser.applyToVector({1, 0}));
}

bool addRecognisedWords(pdf::Page& page, const RecognitionImage& image, const std::vector<TextRecognition::Word>& words) {
  std::vector<PlacedWord> placed;
  for (const auto& line : placeRecognisedWords(image, words)) placed.insert(placed.end(), line.begin(), line.end());
  if (placed.empty()) return false;
  addInvisibleText(page, placed, image.shownToUser);
  return true;
}

int addRecognisedTextLayers(pdf::Document& document) {
  int pagesWithWords = 0;
  for (int index = 0; index < document.pageCount(); ++index) {
    const auto page = document.page(index);
    if (!page || !lacksTextLayer(*page)) continue;
    const auto image = renderForRecognition(*page);
    if (!image) continue;
    if (addRecognisedWords(*page, *image, TextRecognition::recognise(image->image, image->dotsPerInch)))
      ++pagesWithWords;
  }
  return pagesWithWords;
}

}  // namespace document
