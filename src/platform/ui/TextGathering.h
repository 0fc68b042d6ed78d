#pragma once
// Gathers the text of whole pages, in page order, on worker threads: what copying everything selected needs
// of a long document, without the main thread reading a page. Each worker reads from a private copy of the
// document's bytes (pdf::readPageTextsOfBytes), unlocked as the view's reader copies are.
//
// Made and destroyed on the main thread; the work runs on a thread of its own, which starts the page
// workers. `finished` is called on that thread with the text when every page was read, and not at all once
// cancelled. cancel() and the destructor stop the work within a page and wait for it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ui {

class ReaderCopies;

class TextGathering {
 public:
  using Finished = std::function<void(std::string text)>;
  TextGathering(std::shared_ptr<const ReaderCopies> source, std::vector<int> pages, std::size_t workers,
                Finished finished);
  ~TextGathering();
  TextGathering(const TextGathering&) = delete;
  TextGathering& operator=(const TextGathering&) = delete;

  std::size_t pageCount() const { return pages_.size(); }
  std::size_t pagesRead() const { return read_.load(std::memory_order_relaxed); }
  void cancel();

  // The pages' texts as a selection of each page whole would give them: a line feed between pages, and
  // pages without text left out.
  static std::string join(const std::vector<std::string>& pageTexts);

 private:
  void run(std::size_t workers, Finished finished);

  const std::shared_ptr<const ReaderCopies> source_;
  const std::vector<int> pages_;
  std::atomic<std::size_t> read_{0};
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

}  // namespace ui
