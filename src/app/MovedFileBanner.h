#pragma once
// The row at the top of a window whose file moved out of reach: a warning, the notice and "Dismiss".

#include <QFrame>

class QLabel;
class QPushButton;

namespace app {

class MovedFileBanner : public QFrame {
  Q_OBJECT
 public:
  explicit MovedFileBanner(QWidget* parent = nullptr);

  void setNotice(const QString& text);
  QString notice() const;
  QPushButton* dismissButton() const { return dismiss_; }

 signals:
  void dismissed();

 private:
  QLabel* text_;
  QPushButton* dismiss_;
};

}  // namespace app
