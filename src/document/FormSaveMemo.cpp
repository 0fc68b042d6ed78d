#include "document/FormSaveMemo.h"

namespace document {

FormSaveMemo& FormSaveMemo::Use::afterLearning(FormSaveMemo& memo) {
  memo.waitForLearning();
  return memo;
}

FormSaveMemo::Use::Use(FormSaveMemo& memo, std::string_view password)
    : Use(afterLearning(memo), password, Learning{}) {}

FormSaveMemo::Use::Use(FormSaveMemo& memo, std::string_view password, Learning) : lock_(memo.mutex_), memo_(memo) {
  if (memo_.password_.text() != password) {
    memo_.password_ = objects::Password(password);
    memo_.tree_.reset();
    memo_.held_.clear();
  }
  next_ = memo_.held_.begin();
}

objects::PDFGraph FormSaveMemo::Use::graph() {
  const core::ByteView data(*memo_.original_);
  if (memo_.sections_)
    return objects::PDFGraph(objects::PDFGraph::Borrowed{}, data, memo_.sections_, std::nullopt, memo_.password_.text());
  objects::PDFGraph graph(objects::PDFGraph::Borrowed{}, data, std::nullopt, memo_.password_.text());
  memo_.sections_ = graph.sections();
  return graph;
}

bool FormSaveMemo::Use::holds(const QString& name, const QString& value) {
  // Entries noted while the walk goes land before `next_` (their names were asked already), which map
  // insertion leaves valid.
  while (next_ != memo_.held_.end() && next_->first < name) ++next_;
  return next_ != memo_.held_.end() && next_->first == name && next_->second == value;
}

}  // namespace document
