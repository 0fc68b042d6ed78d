#pragma once
// The export sheet: how an exported copy is written (names burnt into the pages, recognised text added,
// password protection). "Export…" closes the sheet and hands the choices to the window, which asks where
// to write the copy; "Cancel" and Escape close it with nothing handed on. Each showing starts afresh.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

#include "document/PDFWritingOptions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// Why a typed password cannot protect a file, none when it can. The encryption (AES-128, revision 4) takes
// Latin-1 bytes, which the writer makes from UTF-8 it keeps 127 bytes of: a longer password or another
// character would write a file nobody opens.
std::optional<QString> passwordProblem(const QString& password);

// The options the choices stand for: without protection no password counts, whatever was typed; the owner
// password falls back to the user password. Passwords are UTF-8, as the writer takes them.
document::PDFWriting::Options exportOptions(bool flatten, bool ocr, bool protect, const QString& userPassword,
                                            const QString& ownerPassword);

class ExportSheet : public QDialog {
  Q_OBJECT
 public:
  ExportSheet(std::function<void(const document::PDFWriting::Options&)> onExport, QWidget* parent = nullptr);

  QCheckBox* flattenBox() const { return flatten_; }
  QCheckBox* ocrBox() const { return ocr_; }
  QCheckBox* protectBox() const { return protect_; }
  QLineEdit* userPasswordField() const { return userPassword_; }
  QLineEdit* ownerPasswordField() const { return ownerPassword_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* exportButton() const { return export_; }

 private:
  void refresh();
  void confirm();

  std::function<void(const document::PDFWriting::Options&)> onExport_;
  QCheckBox* flatten_;
  QCheckBox* ocr_;
  QCheckBox* protect_;
  QLineEdit* userPassword_;
  QLineEdit* ownerPassword_;
  QLabel* caption_;
  QPushButton* cancel_;
  QPushButton* export_;
};

}  // namespace app
