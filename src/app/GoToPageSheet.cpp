/*
 * Asks for a page number and hands the matching zero-based index to a callback. parsePageNumber()
 * is the single judge of the text: textEdited() uses it on each change to set the hint and the
 * "Go" button, and commit() uses it again for the value it passes on. The callback runs at most
 * once for each sheet.
 */
#include "app/GoToPageSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "app/SheetStyle.h"


namespace app {

// Turns a page number counted from 1 into an index counted from 0, or gives nothing. In a document
// of 10 pages, "7", "+7" and " 007 " all give 6, while "0", "-3", "11" and "7a" give nothing.
// Without pages no text is valid.
std::optional<int> parsePageNumber(const QString& text, int pageCount) {
  // QString::trimmed drops Unicode white space, line ends included.
  const QString trimmed = text.trimmed();
  if (pageCount < 1 || trimmed.isEmpty()) return std::nullopt;
  const QByteArray latin = trimmed.toLatin1();
  const char* first = latin.constData();
  const char* last = first + latin.size();
  // Reading the first character is fine, as empty text has already been turned away. A sign with
  // no digits after it is refused below.
  const bool hasSign = *first == '+' || *first == '-';
  // Digits of other scripts are no page numbers; from_chars reads "-" but not "+".
  if (latin.size() != trimmed.size() || last - first == (hasSign ? 1 : 0) ||
      !std::all_of(first + (hasSign ? 1 : 0), last, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (*first == '+') ++first;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(first, last, number);
  // A run of digits too long for 64 bits ends here as a range error.
  if (error != std::errc{} || end != last) return std::nullopt;
  // Compared in 64 bits, so the narrowing to int below cannot lose anything.
  if (number < 1 || number > pageCount) return std::nullopt;
  return static_cast<int>(number - 1);
}

GoToPageSheet::GoToPageSheet(int pageCount, const QString& initialText, std::function<void(int)> onConfirm,
                             QWidget* parent)
    : QDialog(parent), pageCount_(pageCount), onConfirm_(std::move(onConfirm)) {
  setWindowTitle(tr("Go to Page"));
  setWindowModality(Qt::WindowModal);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(12);
  stack->addWidget(sheetTitle(tr("Go to Page")));

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  field_ = new QLineEdit(initialText);
  field_->setPlaceholderText(tr("Page"));
  field_->setAlignment(Qt::AlignRight);
  field_->setFixedWidth(72);
  row->addWidget(field_);
  auto* of = new QLabel(tr("of %1").arg(pageCount));
  of->setForegroundRole(QPalette::PlaceholderText);
  row->addWidget(of);
  row->addStretch(1);
  stack->addLayout(row);

  hint_ = new QLabel(tr("Enter a page from 1 to %1.").arg(pageCount));
  hint_->setStyleSheet(QStringLiteral("color: red;"));
  useCaptionFont(hint_);
  stack->addWidget(hint_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel);
  go_ = new QPushButton(tr("Go"));
  go_->setDefault(true);
  connect(go_, &QPushButton::clicked, this, &GoToPageSheet::commit);
  buttons->addWidget(go_);
  stack->addLayout(buttons);
  setFixedWidth(280 + 2 * 24);

  connect(field_, &QLineEdit::textChanged, this, &GoToPageSheet::textEdited);
  // Return in the field commits through the default button; Escape rejects and calls nothing.
  textEdited();
  // Typing replaces the number the sheet starts with.
  QTimer::singleShot(0, this, [this] {
    // Waits for the event loop, so it runs after the constructor's caller has had the chance to
    // show the sheet; it is dropped if the sheet is destroyed first.
    field_->setFocus();
    field_->selectAll();
  });
}

void GoToPageSheet::textEdited() {
  const bool valid = parsePageNumber(field_->text(), pageCount_).has_value();
  // An empty field disables "Go" but shows no hint, as nothing wrong has been typed yet.
  hint_->setVisible(!valid && !field_->text().trimmed().isEmpty());
  go_->setEnabled(valid);
}

void GoToPageSheet::commit() {
  // A second trigger, such as a further click while the sheet closes, must not call the callback
  // again. The flag is set before accept() for that reason.
  if (didCommit_) return;
  const auto index = parsePageNumber(field_->text(), pageCount_);
  if (!index) return;
  didCommit_ = true;
  accept();
  // Runs after the sheet has closed, with the index parsed beforehand; an empty callback is
  // allowed.
  if (onConfirm_) onConfirm_(*index);
}

}  // namespace app
