#pragma once
// What the saves of one original learnt about it that holds for every later save of the same bytes: its
// cross-reference, the form's field tree, and the values its text fields already show (a save leaves those
// alone). A document saves every value it holds, nearly all as the file has them, so a later save of a
// large form reads only the fields whose values are new. Shared by the saves of one document, on any
// thread, one at a time.

#include <QString>

#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "document/FormFieldTree.h"
#include "objects/Password.h"
#include "platform/core/Bytes.h"

namespace document {

class FormSaveMemo {
 public:
  explicit FormSaveMemo(std::shared_ptr<const core::Bytes> original) : original_(std::move(original)) {}

  const std::shared_ptr<const core::Bytes>& original() const { return original_; }

  // Learning handed to another thread before the memo is shared: every use but the learning's own waits
  // for it to end (or to be dropped), so that the first save finds what it learnt.
  void awaitLearning(std::shared_future<void> learning) { learning_ = std::move(learning); }
  // Returns once that learning has ended (or was dropped).
  void waitForLearning() const {
    if (learning_.valid()) learning_.wait();
  }

  // Held for the whole of one save. What was learnt with another password is dropped: it may have read
  // the fields' strings differently.
  class Use {
   public:
    Use(FormSaveMemo& memo, std::string_view password);
    // The learning's own use, which the others wait for.
    struct Learning {};
    Use(FormSaveMemo& memo, std::string_view password, Learning);

    // The original's object graph, opened with this use's password. Its cross-reference is read by the
    // memo's first use and shared by the graphs of the later ones.
    objects::PDFGraph graph();
    const std::shared_ptr<const FormFieldTree::Tables>& tree() const { return memo_.tree_; }
    void setTree(std::shared_ptr<const FormFieldTree::Tables> tree) { memo_.tree_ = std::move(tree); }
    // True when every field of the name was found to show exactly this value already. Asked in ascending
    // name order (a map of values gives them so), the memo's names are walked once alongside instead of
    // searched for each of thousands of values; a name out of order or asked again may be answered false,
    // which costs a read of the field and nothing more.
    bool holds(const QString& name, const QString& value);
    void noteHeld(const QString& name, const QString& value);

   private:
    static FormSaveMemo& afterLearning(FormSaveMemo& memo);

    std::lock_guard<std::mutex> lock_;
    FormSaveMemo& memo_;
    std::size_t next_ = 0;  // the first held name above the last one asked
  };

 private:
  std::shared_ptr<const core::Bytes> original_;
  std::shared_future<void> learning_;  // set once, before other threads see the memo
  std::mutex mutex_;
  objects::Password password_;
  std::shared_ptr<const objects::SectionChain> sections_;  // whatever the password: it is not encrypted
  std::shared_ptr<const FormFieldTree::Tables> tree_;
  // Ascending names, in one block: a save walks all of them, and nearly all are noted by the learning in
  // that order.
  std::vector<std::pair<QString, QString>> held_;
};

}  // namespace document
