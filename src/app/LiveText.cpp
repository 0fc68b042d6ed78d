/*
 * Runs text recognition over a document's pages, one page in flight at a time. restart() fills the
 * queue, readNext() draws a page and hands the image to the worker, and the result comes back to
 * the main thread, which stores it, shows it and calls readNext() again. The round number tells
 * results of the current run from those of an earlier one.
 */
#include "app/LiveText.h"

#include <utility>

#include "document/PDFFileDocument.h"
#include "document/RecognisedTextLayer.h"
#include "document/TextRecognition.h"
#include "platform/core/MainThread.h"
#include "platform/core/SerialQueue.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace app {

LiveText::LiveText(QObject* parent)
    : QObject(parent), worker_(std::make_unique<core::SerialQueue>("LiveText")) {}

// The worker goes first, told to stop the page it reads, so that closing does not wait for the engine.
LiveText::~LiveText() {
  stop_->store(true);
  worker_.reset();
}

void LiveText::setDocument(document::PDFFileDocument* document) {
  // Must come before document_ changes, because it works on the document still held there.
  restoreOwnTexts();
  document_ = document;
  restart(document ? document->currentPageIndex() : 0);
}

void LiveText::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (on) {
    restart(document_ ? document_->currentPageIndex() : 0);
  } else {
    restoreOwnTexts();
    // With the setting off this only starts a new round and empties the queue, so a page still
    // being read will not be shown.
    restart(0);
  }
}

void LiveText::setCurrentPage(int index) {
  if (!enabled_ || pending_.empty()) return;
  // Taken out first so that the page is not queued twice: 3, 4, 5 with page 5 made current becomes
  // 5, 3, 4.
  std::erase(pending_, index);
  pending_.push_front(index);
}

void LiveText::restart(int first) {
  ++round_;
  pending_.clear();
  if (!enabled_ || !document_) return;
  const int count = document_->pdf()->pageCount();
  if (first >= 0 && first < count) pending_.push_back(first);
  for (int index = 0; index < count; ++index) {
    if (index != first) pending_.push_back(index);
  }
  // With a page in flight, its completion calls readNext() and so starts on the new queue.
  if (!inFlight_) readNext();
}

void LiveText::readNext() {
  while (!inFlight_ && enabled_ && document_ && !pending_.empty()) {
    const int index = pending_.front();
    pending_.pop_front();
    const auto page = document_->pdf()->page(index);
    if (!page || !document::lacksTextLayer(*page)) continue;
    const core::Uuid id = page->stableID();
    const std::uint64_t generation = document_->generation();
    // A read counts only for the generation it was drawn from. An entry with null text still
    // counts: the page was read and had nothing on it.
    if (const auto known = cache_.find(id); known != cache_.end() && known->second.generation == generation) {
      if (known->second.text) {
        page->replaceText(known->second.text);
        emit pageTextChanged(index);
      }
      continue;
    }
    auto image = document::renderForRecognition(*page);
    if (!image) continue;
    inFlight_ = true;
    auto shared = std::make_shared<const document::RecognitionImage>(std::move(*image));
    // The job holds its own references to the image and the stop flag, so both outlive whatever
    // the main thread does meanwhile.
    worker_->enqueue([this, shared, index, id, generation, round = round_, stop = stop_] {
      auto words = document::TextRecognition::recognise(shared->image, shared->dotsPerInch, stop.get());
      core::postToMain(this, [this, shared, words = std::move(words), index, id, generation, round] {
        inFlight_ = false;
        const auto lines = document::placeRecognisedWords(*shared, words);
        Read read{generation, lines.empty() ? nullptr : document::recognisedPageText(*shared, lines)};
        cache_[id] = read;
        const auto page = document_ ? document_->pdf()->page(index) : nullptr;
        // The index may name another page by now, hence the identity check. A result from an old
        // round is not shown here but is already in the cache, where the new round finds it.
        if (round == round_ && enabled_ && read.text && page && page->stableID() == id) {
          page->replaceText(read.text);
          emit pageTextChanged(index);
        }
        readNext();
      });
    });
    return;
  }
  // Reached when the queue runs dry, also when no page in it needed reading.
  if (!inFlight_ && pending_.empty() && enabled_) emit finished();
}

void LiveText::restoreOwnTexts() {
  if (!document_) return;
  const int count = document_->pdf()->pageCount();
  for (int index = 0; index < count; ++index) {
    const auto page = document_->pdf()->page(index);
    if (page && page->hasReplacedText()) {
      page->replaceText(nullptr);
      emit pageTextChanged(index);
    }
  }
}

}  // namespace app
