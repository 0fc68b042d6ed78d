/*
 * Builds the dialog that collects export choices and turns them into writer options. A change to
 * the protection box or a password field runs refresh(), which sets the visible fields and decides
 * whether "Export…" may be pressed. confirm() relies on that decision: it reads the widgets,
 * closes the sheet and passes the options to the callback.
 */
#include "app/ExportSheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SheetStyle.h"

namespace app {

namespace {

// What the writer and readers keep of a password, in UTF-8 bytes (MuPDF's buffers hold no more).
constexpr int kMaxPasswordBytes = 127;

// Looks at UTF-16 units, so a character beyond U+FFFF fails too, as both its surrogates lie above
// 0xff. Empty text passes.
bool isLatin1(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; });
}


}  // namespace

// An empty password is no problem here; refresh() deals with a protected export that has none at
// all.
std::optional<QString> passwordProblem(const QString& password) {
  if (!isLatin1(password))
    return QObject::tr("Passwords can hold only Latin letters, digits and signs of Western European languages.");
  // The limit counts UTF-8 bytes, not characters: "é" takes two, so 63 of them (126 bytes) pass
  // and 64 (128 bytes) are refused.
  if (password.toUtf8().size() > kMaxPasswordBytes)
    return QObject::tr("Passwords can be at most %1 bytes long; accented letters take two.").arg(kMaxPasswordBytes);
  return std::nullopt;
}

document::PDFWriting::Options exportOptions(bool flatten, bool ocr, bool protect, const QString& userPassword,
                                            const QString& ownerPassword) {
  document::PDFWriting::Options options;
  options.flattenAnnotations = flatten;
  options.performOCR = ocr;
  if (protect) {
    options.userPassword = userPassword.toStdString();
    // With only "abc" typed as user password, the owner password becomes "abc" as well. The
    // fallback does not work the other way: an owner password alone leaves the user password
    // empty.
    options.ownerPassword = (ownerPassword.isEmpty() ? userPassword : ownerPassword).toStdString();
  }
  return options;
}

ExportSheet::ExportSheet(std::function<void(const document::PDFWriting::Options&)> onExport, QWidget* parent)
    : QDialog(parent), onExport_(std::move(onExport)) {
  setWindowTitle(tr("Export PDF"));
  setWindowModality(Qt::WindowModal);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(16);
  stack->addWidget(sheetTitle(tr("Export PDF")));
  flatten_ = new QCheckBox(tr("Flatten names onto the pages (not editable later)"));
  stack->addWidget(flatten_);
  ocr_ = new QCheckBox(tr("Run OCR and embed hidden text"));
  stack->addWidget(ocr_);
  protect_ = new QCheckBox(tr("Password-protect the exported file"));
  stack->addWidget(protect_);
  const auto passwordField = [](const QString& placeholder) {
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
  };
  userPassword_ = passwordField(tr("Open password (user)"));
  stack->addWidget(userPassword_);
  ownerPassword_ = passwordField(tr("Permissions password (owner)"));
  stack->addWidget(ownerPassword_);
  caption_ = new QLabel(tr("Owner password is required by PDF encryption. User password is optional."));
  caption_->setWordWrap(true);
  caption_->setForegroundRole(QPalette::PlaceholderText);
  useCaptionFont(caption_);
  stack->addWidget(caption_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(tr("Cancel"));
  // Push buttons in a dialog are auto-default, so Return could otherwise press "Cancel" while it
  // has the focus.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_);
  export_ = new QPushButton(QStringLiteral("Export…"));
  export_->setDefault(true);
  connect(export_, &QPushButton::clicked, this, &ExportSheet::confirm);
  buttons->addWidget(export_);
  stack->addLayout(buttons);
  setFixedWidth(460);

  connect(protect_, &QCheckBox::toggled, this, &ExportSheet::refresh);
  connect(userPassword_, &QLineEdit::textChanged, this, &ExportSheet::refresh);
  connect(ownerPassword_, &QLineEdit::textChanged, this, &ExportSheet::refresh);
  // Sets the first state, with the password fields hidden, since no signal has fired yet.
  refresh();
}

void ExportSheet::refresh() {
  const bool protect = protect_->isChecked();
  // Hidden fields keep their text while the sheet shows.
  userPassword_->setVisible(protect);
  ownerPassword_->setVisible(protect);
  caption_->setVisible(protect);
  // Stays empty while protection is off, so unusable text left in a hidden field does not block
  // the export.
  std::optional<QString> problem;
  if (protect) {
    problem = passwordProblem(userPassword_->text());
    if (!problem) problem = passwordProblem(ownerPassword_->text());
  }
  // One password of the two is enough to go on.
  const bool noPassword = protect && userPassword_->text().isEmpty() && ownerPassword_->text().isEmpty();
  export_->setEnabled(!noPassword && !problem);
  export_->setToolTip(problem.value_or(QString()));
  // The width is fixed, so this only fits the height to the rows now shown or hidden.
  adjustSize();
}

void ExportSheet::confirm() {
  if (!export_->isEnabled()) return;
  const document::PDFWriting::Options options = exportOptions(
      flatten_->isChecked(), ocr_->isChecked(), protect_->isChecked(), userPassword_->text(), ownerPassword_->text());
  // The options are taken before the sheet closes, and the callback runs after it, so a dialog
  // opened there does not meet this one still showing.
  accept();
  if (onExport_) onExport_(options);
}

}  // namespace app
