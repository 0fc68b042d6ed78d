#pragma once
// "Recognize Text in Scanned Pages": while on, the pages of a document that have no text of their own get
// the words Tesseract reads on them as their selectable, copyable and searchable text, the current page
// first. Pages are drawn on the main thread, read one at a time on a worker, and placed on the main thread;
// what was read is kept per page identity and document generation, so turning the setting off and on again
// reads nothing twice. Off gives every page its own text back. Main thread.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "platform/core/Uuid.h"

namespace core {
class SerialQueue;
}

namespace document {
class PDFFileDocument;
}

namespace pdf {
class PageText;
}

namespace app {

class LiveText : public QObject {
  Q_OBJECT
 public:
  explicit LiveText(QObject* parent = nullptr);
  ~LiveText() override;

  // The document whose pages to read; null for none. Pages of the document before get their text back.
  void setDocument(document::PDFFileDocument* document);
  void setEnabled(bool on);
  bool isEnabled() const { return enabled_; }
  // Reads `index` next.
  void setCurrentPage(int index);
  // True while pages are being read.
  bool isBusy() const { return inFlight_ || !pending_.empty(); }

 signals:
  // A page got recognised text (its index): views showing it repaint and forget its old text.
  void pageTextChanged(int index);
  // Every page was read.
  void finished();

 private:
  struct Read {
    std::uint64_t generation = 0;
    std::shared_ptr<const pdf::PageText> text;  // null when nothing was read on the page
  };
  void restart(int first);
  void readNext();
  void restoreOwnTexts();

  QPointer<document::PDFFileDocument> document_;
  bool enabled_ = false;
  std::deque<int> pending_;
  bool inFlight_ = false;
  std::uint64_t round_ = 0;  // results of an earlier round are kept but not shown
  std::map<core::Uuid, Read> cache_;
  // Set when this goes: the page being read stops at its next word.
  const std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<core::SerialQueue> worker_;
};

}  // namespace app
