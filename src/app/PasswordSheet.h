#pragma once
// The form over a locked document's window: the password goes to the document, which unlocks or not. No
// cancel: the window stays covered until the file unlocks (it can still be closed).

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace document {
class PDFFileDocument;
}

namespace app {

class PasswordSheet : public QWidget {
  Q_OBJECT
 public:
  explicit PasswordSheet(document::PDFFileDocument* document, QWidget* parent = nullptr);

  void setDocument(document::PDFFileDocument* document) { document_ = document; }
  // Tries the typed password, also an empty one; a failure keeps the text for correcting.
  void unlock();
  // Back to an empty field without a failure line, for a new cover.
  void reset();

  QLineEdit* field() const { return field_; }
  QLabel* failure() const { return failure_; }
  QPushButton* unlockButton() const { return unlock_; }

 private:
  document::PDFFileDocument* document_;
  QLineEdit* field_;
  QLabel* failure_;
  QPushButton* unlock_;
};

}  // namespace app
