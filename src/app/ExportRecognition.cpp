#include "app/ExportRecognition.h"

#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "document/RecognisedTextLayer.h"
#include "document/TextRecognition.h"
#include "platform/core/MainThread.h"
#include "platform/core/SerialQueue.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"

namespace app {

namespace {

// Each worker holds a Tesseract engine (tens of megabytes) and a page image in flight.
constexpr unsigned kMaxWorkers = 4;

class RecognitionRun : public QObject {
 public:
  RecognitionRun(std::shared_ptr<pdf::Document> copy, QWidget* window, std::function<void(bool)> done)
      : copy_(std::move(copy)), done_(std::move(done)) {
    for (int index = 0; index < copy_->pageCount(); ++index) {
      const auto page = copy_->page(index);
      if (page && document::lacksTextLayer(*page)) pending_.push_back(index);
    }
    // The copy's pages as they were opened: the text layers go into the live copy only.
    reader_ = copy_->openedReader();
    if (!reader_) pending_.clear();
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMaxWorkers);
    for (unsigned i = 0; i < workers; ++i) workers_.push_back(std::make_unique<core::SerialQueue>("ExportOCR"));
    progress_ = new QProgressDialog(QObject::tr("Recognizing text…"), QObject::tr("Cancel"), 0,
                                    int(pending_.size()), window);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    QObject::connect(progress_, &QProgressDialog::canceled, this, [this] { finish(false); });
    progress_->open();
  }

  ~RecognitionRun() override {
    delete progress_;
    // A page still being read stops at its next word.
    stop_->store(true);
    workers_.clear();
  }

  void step() {
    if (finished_) return;
    if (pending_.empty() && inFlight_ == 0) {
      finish(true);
      return;
    }
    // The page is drawn and read on the worker from the copy's reader; only its words are placed here.
    while (!pending_.empty() && inFlight_ < int(workers_.size())) {
      const int index = pending_.front();
      pending_.pop_front();
      ++inFlight_;
      workers_[next_++ % workers_.size()]->enqueue([this, reader = reader_, index, stop = stop_] {
        auto image = stop->load() ? std::nullopt : document::renderForRecognition(*reader, index);
        auto words = image ? document::TextRecognition::recognise(image->image, image->dotsPerInch, stop.get())
                           : std::vector<document::TextRecognition::Word>();
        auto shared = image ? std::make_shared<const document::RecognitionImage>(std::move(*image)) : nullptr;
        core::postToMain(this, [this, shared, index, words = std::move(words)] {
          --inFlight_;
          if (!finished_ && shared) {
            if (const auto page = copy_->page(index)) document::addRecognisedWords(*page, *shared, words);
          }
          pageDone();
        });
      });
    }
  }

  void scheduleStep() { QTimer::singleShot(0, this, [this] { step(); }); }

 private:
  void pageDone() {
    ++read_;
    if (progress_ && !finished_) progress_->setValue(read_);
    if (finished_ && inFlight_ == 0) deleteLater();
    scheduleStep();
  }

  void finish(bool completed) {
    if (finished_) return;
    finished_ = true;
    // Pages still being read are of no use now; their engines stop at the next word.
    if (!completed) stop_->store(true);
    if (progress_) progress_->hide();
    // The caller writes the copy (or nothing) before this run goes.
    if (done_) std::exchange(done_, nullptr)(completed);
    if (inFlight_ == 0) deleteLater();
  }

  std::shared_ptr<pdf::Document> copy_;
  std::shared_ptr<pdf::Reader> reader_;
  std::function<void(bool)> done_;
  const std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::deque<int> pending_;
  std::vector<std::unique_ptr<core::SerialQueue>> workers_;
  QPointer<QProgressDialog> progress_;
  std::size_t next_ = 0;
  int inFlight_ = 0;
  int read_ = 0;
  bool finished_ = false;
};

}  // namespace

void recogniseTextLayers(std::shared_ptr<pdf::Document> copy, QWidget* window, std::function<void(bool)> done) {
  auto* run = new RecognitionRun(std::move(copy), window, std::move(done));
  run->scheduleStep();
}

}  // namespace app
