#include "document/FormSaveMemo.h"

#include <algorithm>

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
  next_ = 0;
}

objects::PDFGraph FormSaveMemo::Use::graph() {
  const core::ByteView data(*memo_.original_);
  if (memo_.sections_)
    return objects::PDFGraph(objects::PDFGraph::Borrowed{}, data, memo_.sections_, std::nullopt, memo_.password_.text());
  objects::PDFGraph graph(objects::PDFGraph::Borrowed{}, data, std::nullopt, memo_.password_.text());
  memo_.sections_ = graph.sections();
  return graph;
}

namespace {

// The names and values a save asks about are mostly copies of the very strings the memo noted (both come
// from what the document read), so the same text in memory answers before any character is compared.
bool sameText(const QString& a, const QString& b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace

bool FormSaveMemo::Use::holds(const QString& name, const QString& value) {
  const auto& held = memo_.held_;
  while (next_ < held.size() && !sameText(held[next_].first, name) && held[next_].first < name) ++next_;
  if (next_ == held.size() || !sameText(held[next_].first, name)) return false;
  // Each name is asked once: the walk goes on from the next one without comparing this one again.
  return sameText(held[next_++].second, value);
}

void FormSaveMemo::Use::noteHeld(const QString& name, const QString& value) {
  auto& held = memo_.held_;
  // The learning notes names in ascending order, each after the last.
  auto at = held.end();
  if (!held.empty() && !(held.back().first < name))
    at = std::lower_bound(held.begin(), held.end(), name,
                          [](const auto& entry, const QString& key) { return entry.first < key; });
  if (at != held.end() && at->first == name) {
    at->second = value;
    return;
  }
  const auto index = static_cast<std::size_t>(at - held.begin());
  held.emplace(at, name, value);
  // A name noted while the walk goes was asked already: the walk stays past it.
  if (index <= next_) ++next_;
}

}  // namespace document
