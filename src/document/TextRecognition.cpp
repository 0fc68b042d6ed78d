#include "document/TextRecognition.h"

#include <memory>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "platform/core/Log.h"
#include "platform/gfx/Pixmap.h"

namespace document::TextRecognition {

namespace {

bool isCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_acquire); }

}  // namespace

std::vector<Word> recognise(const gfx::Pixmap& image, int dotsPerInch, const std::atomic<bool>* cancel) {
  std::vector<Word> words;
  if (image.width() <= 0 || image.height() <= 0 || isCancelled(cancel)) return words;
  tesseract::TessBaseAPI engine;
  // Tesseract prints its progress and complaints on stderr unless sent elsewhere.
  engine.SetVariable("debug_file", "/dev/null");
  if (engine.Init(nullptr, "eng", tesseract::OEM_DEFAULT) != 0) {
    qCWarning(lcDocument, "text recognition is not available: Tesseract or its English data is missing");
    return words;
  }
  // Tesseract's worker threads spin while they wait; on a busy machine a fixed team of them slows the
  // recognition many times over, so the team is sized by the load (for this thread's parallel regions).
  omp_set_dynamic(1);
  engine.SetPageSegMode(tesseract::PSM_AUTO);
  engine.SetImage(image.samples(), image.width(), image.height(), 4, image.stride());
  engine.SetSourceResolution(dotsPerInch);
  // Tesseract asks between words whether to stop.
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = [](void* flag, int) { return isCancelled(static_cast<const std::atomic<bool>*>(flag)); };
  monitor.cancel_this = const_cast<std::atomic<bool>*>(cancel);
  if (isCancelled(cancel) || engine.Recognize(cancel ? &monitor : nullptr) != 0 || isCancelled(cancel)) return words;
  std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
  if (!it) return words;
  do {
    if (it->Empty(tesseract::RIL_WORD)) continue;
    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
    // Every word is kept, however unsure: an odd word in an invisible layer costs less than a lost one.
    if (!text || !text[0]) continue;
    Word word;
    word.text = text.get();
    if (!it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom)) continue;
    words.push_back(std::move(word));
  } while (it->Next(tesseract::RIL_WORD));
  engine.End();
  return words;
}

}  // namespace document::TextRecognition
