#include "document/FormSaveMemo.h"

namespace document {

FormSaveMemo::Use::Use(FormSaveMemo& memo, std::string_view password) : lock_(memo.mutex_), memo_(memo) {
  if (memo_.password_.text() == password) return;
  memo_.password_ = objects::Password(password);
  memo_.tree_.reset();
  memo_.held_.clear();
}

bool FormSaveMemo::Use::holds(const QString& name, const QString& value) const {
  const auto found = memo_.held_.find(name);
  return found != memo_.held_.end() && found->second == value;
}

}  // namespace document
