#pragma once
// The inspector's last two sections: the class-names worksheet's names and every other fillable field, one
// row each, and Fill Form, which commits one row's value to the document (a class name also fills its
// letter boxes).
//
// The list keeps its own working copy of the document's fields: typing changes only the copy, a commit
// reaches the document. The copy is read from the document's form index when the list is first shown and
// after every change of the document's generation; the document's stored values are laid over it then and
// after every form revision. Rows are kept by position and only given new items, so that following a large
// form's edits makes no new widgets.
//
// With an undo manager, each commit is an undo step "Fill Form" that changes nothing when undone: the
// values stay, and so does the document's edited mark.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/InspectorFieldSets.h"
#include "forms/FormFieldItem.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace document {
class PDFFileDocument;
}
namespace ui {
class UndoManager;
}

namespace app {

class InspectorFieldRow;

class InspectorFieldList : public QWidget {
  Q_OBJECT

 public:
  // Both are held weakly; without an undo manager commits register no step.
  explicit InspectorFieldList(document::PDFFileDocument* document, ui::UndoManager* undoManager = nullptr,
                              QWidget* parent = nullptr);

  // The working copy, in the form index's order.
  const std::vector<forms::FormFieldItem>& fields() const { return fields_; }
  // The row of the item at that position; nullptr for a letter box, which has none, or out of range.
  InspectorFieldRow* row(int index) const;

  // Takes the document's fields afresh, then its stored values; typing not committed is dropped.
  void loadFields();
  // Lays the document's stored values over the working copy.
  void refreshFieldValues();
  // Commits the item at that position, when the document allows filling forms.
  void fillForm(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Gives the items of the working copy the values the document stores for their names.
  void layStoredValues();
  // Shows the working copy: rows given their items, sections and captions for the sets.
  void showFields();
  void showRow(int index, bool& choiceChanged);
  bool isLocked(const forms::FormFieldItem& item) const;
  void placeRows(QVBoxLayout* layout, std::vector<int>& placed, const std::vector<int>& indices);
  void goToFirstNamePage();

  QPointer<document::PDFFileDocument> document_;
  QPointer<ui::UndoManager> undoManager_;
  std::vector<forms::FormFieldItem> fields_;
  InspectorFieldSets sets_;
  bool loaded_ = false;
  bool allowsFilling_ = false;  // read once per showing of the copy

  std::vector<InspectorFieldRow*> rows_;  // by position in fields_; null where none was needed yet

  QWidget* classNames_;
  QLabel* classNamesDescription_;
  QPushButton* goToFirstNamePage_;
  QVBoxLayout* classNameRows_;
  std::vector<int> placedClassNames_;
  QLabel* letterBoxCaption_;

  QWidget* fieldsSection_;
  QLabel* fieldsHeading_;
  QLabel* noFields_;
  QLabel* otherFieldsHeading_;
  QWidget* otherRowsBox_;
  QVBoxLayout* otherRows_;
  std::vector<int> placedOthers_;
};

}  // namespace app
