#pragma once
// The sheet where the user draws the signature the signature tool places. Each sheet starts empty; "Save
// Signature" replaces the stored signature with the finished strokes and then runs onSave. Nothing is stored
// before that, and "Cancel" leaves the stored signature as it was.

#include <QDialog>

#include <functional>

class QPushButton;

namespace app {

class SignatureCanvas;
class SignatureDrawView;

class SignaturePad : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 520;
  static constexpr int kPadHeight = 180;

  explicit SignaturePad(std::function<void()> onSave, QWidget* parent = nullptr);

  SignatureCanvas* canvas() const { return canvas_; }
  SignatureDrawView* drawView() const { return drawView_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* saveButton() const { return save_; }

 private:
  void save();

  std::function<void()> onSave_;
  SignatureCanvas* canvas_;
  SignatureDrawView* drawView_;
  QPushButton* clear_;
  QPushButton* cancel_;
  QPushButton* save_;
};

}  // namespace app
