#pragma once
// The find strip of a document window: a query, a match counter, up and down through the matches and
// "Find". Typing alone does not search; Return or "Find" does. The matches and the current one are the
// window's, which shows them highlighted on the canvas; the bar moves the document to the current match's
// page.

#include <QWidget>

#include <vector>

#include "platform/pdf/TextSelection.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;

namespace app {

class DocumentWindow;

struct FindMatches {
  std::vector<pdf::TextSelection> matches;
  int index = 0;  // the current match; meaningful only while there are matches
};

// "" for an empty query (untrimmed), "No matches", else "3 of 12".
QString findCounterText(const QString& query, const FindMatches& found);

class FindBar : public QWidget {
  Q_OBJECT
 public:
  explicit FindBar(DocumentWindow& window);

  QString query() const;
  void setQuery(const QString& query);
  void search();
  // One match on (+1) or back (-1), wrapping around at both ends.
  void step(int delta);
  // Moves the document to the page of the current match, by the page's index of the moment: pages may have
  // been deleted or moved since the search. A page no longer in the document shows nothing.
  void showCurrentMatch();
  // Counter and arrows follow the query and the window's matches.
  void refresh();

  QLineEdit* field() const { return field_; }
  QLabel* counter() const { return counter_; }
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }
  QPushButton* findButton() const { return find_; }

 private:
  DocumentWindow& window_;
  QLineEdit* field_;
  QLabel* counter_;
  QToolButton* up_;
  QToolButton* down_;
  QPushButton* find_;
};

}  // namespace app
