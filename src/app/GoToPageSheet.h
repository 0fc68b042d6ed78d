#pragma once
// The "Go to Page" sheet: the user types a page number; a valid one is handed on, once, as a page index.

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// The zero-based index of the page `text` names among `pageCount` pages: blanks around it are dropped, then an
// optional sign and ASCII digits only. None for anything else or a page out of range.
std::optional<int> parsePageNumber(const QString& text, int pageCount);

class GoToPageSheet : public QDialog {
  Q_OBJECT
 public:
  GoToPageSheet(int pageCount, const QString& initialText, std::function<void(int)> onConfirm,
                QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QLabel* hint() const { return hint_; }
  QPushButton* goButton() const { return go_; }

 private:
  void textEdited();
  void commit();

  int pageCount_;
  std::function<void(int)> onConfirm_;
  bool didCommit_ = false;
  QLineEdit* field_;
  QLabel* hint_;
  QPushButton* go_;
};

}  // namespace app
