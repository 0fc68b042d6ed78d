/*
 * Runs the search for a document window and moves through its hits. The bar holds no matches
 * itself: search() and step() take a copy of the window's, change it, hand it back and then have
 * showCurrentMatch() read it again. The matches must therefore be stored before the page is shown.
 * refresh() only brings the counter and arrows in line with that shared state.
 */
#include "app/FindBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/DocumentWindow.h"
#include "app/SheetStyle.h"
#include "app/ThemeIcon.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/TextSearch.h"

namespace app {

// The index counts from 0 and the text from 1, so index 2 among 12 matches reads "3 of 12".
QString findCounterText(const QString& query, const FindMatches& found) {
  if (query.isEmpty()) return {};
  if (found.matches.empty()) return FindBar::tr("No matches");
  return FindBar::tr("%1 of %2").arg(found.index + 1).arg(found.matches.size());
}

FindBar::FindBar(DocumentWindow& window) : window_(window) {
  setObjectName(QStringLiteral("findBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  auto* glass = new QLabel;
  glass->setPixmap(themeIcon(QStringLiteral("edit-find")).pixmap(16, 16, QIcon::Disabled));
  row->addWidget(glass);
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("findField"));
  field_->setFrame(false);
  field_->setPlaceholderText(tr("Find in PDF"));
  row->addWidget(field_, 1);
  counter_ = new QLabel;
  counter_->setMinimumWidth(72);
  counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  counter_->setForegroundRole(QPalette::PlaceholderText);
  useCaptionFont(counter_);
  row->addWidget(counter_);
  // Appends each button to the row at once, so the order of the calls is the order on screen.
  // Where the icon theme lacks the icon, the style's own arrow is drawn.
  const auto arrow = [this, row](const char* icon, const QString& tip, Qt::ArrowType fallback) {
    auto* button = new QToolButton;
    const QIcon themed = themeIcon(QString::fromLatin1(icon));
    if (themed.isNull())
      button->setArrowType(fallback);
    else
      button->setIcon(themed);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    row->addWidget(button);
    return button;
  };
  up_ = arrow("go-up", tr("Previous match"), Qt::UpArrow);
  down_ = arrow("go-down", tr("Next match"), Qt::DownArrow);
  find_ = new QPushButton(tr("Find"));
  row->addWidget(find_);

  connect(field_, &QLineEdit::returnPressed, this, &FindBar::search);
  connect(find_, &QPushButton::clicked, this, &FindBar::search);
  connect(up_, &QToolButton::clicked, this, [this] { step(-1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(+1); });
  connect(field_, &QLineEdit::textChanged, this, &FindBar::refresh);
  // Reads the window's matches, so the window must be able to give them by the time it creates the
  // bar.
  refresh();
}

QString FindBar::query() const { return field_->text(); }

void FindBar::setQuery(const QString& query) { field_->setText(query); }

void FindBar::search() {
  const QString trimmed = field_->text().trimmed();
  document::PDFFileDocument* document = window_.document();
  FindMatches found = window_.findMatches();
  // A query of blanks only, or a locked document, takes the other branch, which drops the earlier
  // matches instead of leaving them highlighted.
  if (!trimmed.isEmpty() && !document::permissionSnapshot(*document->pdf()).isLocked) {
    found.matches = pdf::findString(*document->pdf(), trimmed.toStdString());
    found.index = 0;
    window_.setFindMatches(std::move(found));
    showCurrentMatch();
  } else {
    found.matches.clear();
    window_.setFindMatches(std::move(found));
  }
}

void FindBar::step(int delta) {
  FindMatches found = window_.findMatches();
  const int count = static_cast<int>(found.matches.size());
  if (count == 0) return;
  // Adding count keeps the left side from going negative, where % would give a negative result.
  // With 12 matches, -1 from index 0 gives 11 and +1 from index 11 gives 24 % 12 = 0. A single
  // match stays at 0 and its page is shown again.
  found.index = (found.index + delta + count) % count;
  window_.setFindMatches(std::move(found));
  showCurrentMatch();
}

void FindBar::showCurrentMatch() {
  const FindMatches& found = window_.findMatches();
  // Also covers an empty list, where the index has no meaning.
  if (found.index < 0 || found.index >= static_cast<int>(found.matches.size())) return;
  // A match may touch several pages; the first one listed is where the document goes.
  const auto pages = found.matches[static_cast<std::size_t>(found.index)].pages();
  if (pages.empty()) return;
  document::PDFFileDocument* document = window_.document();
  const int index = document->pdf()->indexOf(*pages.front());
  if (index < 0) return;
  document->goToPage(index, true);
}

void FindBar::refresh() {
  const FindMatches& found = window_.findMatches();
  counter_->setText(findCounterText(field_->text(), found));
  up_->setEnabled(!found.matches.empty());
  down_->setEnabled(!found.matches.empty());
}

}  // namespace app
