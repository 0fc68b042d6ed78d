#include "platform/ui/TextGathering.h"

#include "platform/pdf/PageText.h"
#include "platform/pdf/PageTextReading.h"
#include "platform/ui/ReaderCopies.h"

namespace ui {

TextGathering::TextGathering(std::shared_ptr<const ReaderCopies> source, std::vector<int> pages, std::size_t workers,
                             Finished finished)
    : source_(std::move(source)), pages_(std::move(pages)) {
  thread_ = std::thread([this, workers, finished = std::move(finished)]() mutable { run(workers, std::move(finished)); });
}

TextGathering::~TextGathering() {
  cancel();
  if (thread_.joinable()) thread_.join();
}

void TextGathering::cancel() { cancelled_.store(true, std::memory_order_relaxed); }

std::string TextGathering::join(const std::vector<std::string>& pageTexts) {
  std::string out;
  for (const std::string& text : pageTexts) {
    if (text.empty()) continue;
    if (!out.empty()) out += '\n';
    out += text;
  }
  return out;
}

void TextGathering::run(std::size_t workers, Finished finished) {
  std::vector<std::string> texts(pages_.size());
  pdf::readPageTextsOfBytes(
      *source_->bytes(), source_->password(), pages_, workers,
      [&](std::size_t k, std::shared_ptr<const pdf::PageText> text) {
        // Each k is visited once, by one thread: the slots are its own.
        texts[k] = text->text(0, int(text->codes().size()));
        read_.fetch_add(1, std::memory_order_relaxed);
      },
      &cancelled_);
  if (cancelled_.load(std::memory_order_relaxed)) return;
  // A page a worker could not read has no text, as on the main thread.
  finished(join(texts));
}

}  // namespace ui
