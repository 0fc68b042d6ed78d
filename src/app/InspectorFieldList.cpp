/*
 * Keeps a working copy of the form's fields and a row of widgets for those that need one. Values
 * flow in from the document through loadFields or refreshFieldValues, then showFields sorts the
 * copy into sets and hands each item to its row. Edits flow back through the rows' signals into
 * the copy, and fillForm carries a committed value on to the document. Copy, sets and rows are
 * tied together by position, so a replaced copy must be followed by showFields before positions
 * are used again.
 */
#include "app/InspectorFieldList.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/InspectorFieldRow.h"
#include "app/InspectorStyle.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"
#include "platform/ui/UndoManager.h"

namespace app {
namespace {

QVBoxLayout* stack(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}


}  // namespace

InspectorFieldList::InspectorFieldList(document::PDFFileDocument* document, ui::UndoManager* undoManager,
                                       QWidget* parent)
    : QWidget(parent), document_(document), undoManager_(undoManager) {
  QVBoxLayout* layout = stack(this, 18);

  classNames_ = new QWidget(this);
  QVBoxLayout* classLayout = stack(classNames_, 8);
  classLayout->addWidget(inspector::headingLabel(QStringLiteral("Class names"), classNames_));
  classNamesDescription_ = new QLabel(classNames_);
  classNamesDescription_->setFont(inspector::calloutFont());
  classNamesDescription_->setWordWrap(true);
  inspector::makeSecondary(classNamesDescription_);
  classLayout->addWidget(classNamesDescription_);
  goToFirstNamePage_ = new QPushButton(QStringLiteral("Go to first name page"), classNames_);
  inspector::makeLink(goToFirstNamePage_);
  classLayout->addWidget(goToFirstNamePage_, 0, Qt::AlignLeft);
  auto* classNameRowsBox = new QWidget(classNames_);
  classNameRows_ = stack(classNameRowsBox, 8);
  classLayout->addWidget(classNameRowsBox);
  letterBoxCaption_ = inspector::captionLabel(QString(), classNames_);
  classLayout->addWidget(letterBoxCaption_);
  layout->addWidget(classNames_);

  fieldsSection_ = new QWidget(this);
  QVBoxLayout* fieldsLayout = stack(fieldsSection_, 8);
  fieldsHeading_ = inspector::headingLabel(QStringLiteral("AcroForm fields"), fieldsSection_);
  noFields_ = new QLabel(QStringLiteral("No fillable fields in this file."), fieldsSection_);
  inspector::makeSecondary(noFields_);
  otherFieldsHeading_ = inspector::headingLabel(QStringLiteral("Other fields"), fieldsSection_);
  otherRowsBox_ = new QWidget(fieldsSection_);
  otherRows_ = stack(otherRowsBox_, 8);
  fieldsLayout->addWidget(fieldsHeading_);
  fieldsLayout->addWidget(noFields_);
  fieldsLayout->addWidget(otherFieldsHeading_);
  fieldsLayout->addWidget(otherRowsBox_);
  layout->addWidget(fieldsSection_);

  connect(goToFirstNamePage_, &QPushButton::clicked, this, &InspectorFieldList::goToFirstNamePage);
  if (document_) {
    // Until the first showing has loaded the copy, document changes are ignored; that load reads
    // the current state anyway.
    connect(document_, &document::PDFFileDocument::generationChanged, this, [this] {
      if (loaded_) loadFields();
    });
    connect(document_, &document::PDFFileDocument::formRevisionChanged, this, [this] {
      if (loaded_) refreshFieldValues();
    });
  }
  // Gives headings and captions a consistent state before anything is loaded.
  showFields();
}

// Both lengths are checked because rows_ never shrinks and may be longer or shorter than fields_.
// The result can also be null where no row has been made.
InspectorFieldRow* InspectorFieldList::row(int index) const {
  if (index < 0 || index >= int(fields_.size()) || index >= int(rows_.size())) return nullptr;
  if (isLetterBoxItem(fields_[std::size_t(index)])) return nullptr;
  return rows_[std::size_t(index)];
}

void InspectorFieldList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loaded_) loadFields();
}

void InspectorFieldList::loadFields() {
  // Leaves loaded_ false without a document, so a later showing tries again.
  if (!document_) return;
  fields_ = document_->formIndex().items;
  loaded_ = true;
  layStoredValues();
  showFields();
}

void InspectorFieldList::refreshFieldValues() {
  // With nothing stored the copy is left alone. Otherwise typing not yet committed survives only
  // in fields whose names have no stored value.
  if (!document_ || document_->fieldValues().empty()) return;
  layStoredValues();
  showFields();
}

void InspectorFieldList::layStoredValues() {
  const forms::FieldValues& stored = document_->fieldValues();
  if (stored.empty()) return;
  // The lookup is by name, so items that share a name all receive the same value.
  for (forms::FormFieldItem& item : fields_) {
    const auto value = stored.find(item.name);
    if (value != stored.end()) item.value = value->second;
  }
}

// Uses the permission last read by showFields, which must therefore set allowsFilling_ before it
// shows rows.
bool InspectorFieldList::isLocked(const forms::FormFieldItem& item) const { return item.readOnly || !allowsFilling_; }

void InspectorFieldList::showRow(int index, bool& choiceChanged) {
  // A reference to the slot, so that a newly made row is stored in rows_. The vector must already
  // be long enough and must not be resized while this is in use.
  InspectorFieldRow*& row = rows_[std::size_t(index)];
  if (!row) {
    row = new InspectorFieldRow(this);
    row->hide();
    // The handlers capture the position, not the item, because the row outlives the items it is
    // given. The copy may since have become shorter, hence the bounds check.
    connect(row, &InspectorFieldRow::valueEdited, this, [this, index](const QString& value) {
      if (index < int(fields_.size())) fields_[std::size_t(index)].value = value;
    });
    connect(row, &InspectorFieldRow::committed, this, [this, index](const QString& value) {
      if (index >= int(fields_.size())) return;
      // The value goes into the copy first, because fillForm reads it from there.
      fields_[std::size_t(index)].value = value;
      fillForm(index);
    });
  }
  const forms::FormFieldItem& item = fields_[std::size_t(index)];
  choiceChanged = row->showItem(item, isLocked(item));
}

void InspectorFieldList::placeRows(QVBoxLayout* layout, std::vector<int>& placed, const std::vector<int>& indices) {
  for (const int index : indices) {
    InspectorFieldRow* row = rows_[std::size_t(index)];
    // The rows must have been taken out of their old layout beforehand; they are appended in the
    // order of the indices.
    layout->addWidget(row);
    row->show();
  }
  placed = indices;
}

void InspectorFieldList::showFields() {
  sets_ = inspectorFieldSets(fields_);
  allowsFilling_ = document_ && document::permissionSnapshot(*document_->pdf()).allowsFormFieldEntry;
  // Only grows: going from 10 fields to 7 keeps rows 7 to 9 hidden for later use.
  if (rows_.size() < fields_.size()) rows_.resize(fields_.size(), nullptr);

  // A choice commits each change of its value it shows, also one a refresh brings; after every row is
  // current, so that the commit sees the whole copy.
  std::vector<int> choicesToCommit;
  // Only positions in these two sets get a row; the other slots may stay null.
  for (const std::vector<int>* indices : {&sets_.classNameIndices, &sets_.otherFieldIndices}) {
    for (const int index : *indices) {
      bool choiceChanged = false;
      showRow(index, choiceChanged);
      if (choiceChanged) choicesToCommit.push_back(index);
    }
  }

  // Rows move between the sections only when the sets changed; usually they stay where they are.
  if (placedClassNames_ != sets_.classNameIndices || placedOthers_ != sets_.otherFieldIndices) {
    std::vector<bool> shown(rows_.size(), false);
    for (const auto& indices : {sets_.classNameIndices, sets_.otherFieldIndices})
      for (const int index : indices) shown[std::size_t(index)] = true;
    for (const auto& [layout, placed] : {std::pair{classNameRows_, &placedClassNames_}, {otherRows_, &placedOthers_}}) {
      // The old places are emptied in both layouts before anything is added, as a row may move
      // from one section to the other.
      for (const int index : *placed)
        if (index < int(rows_.size()) && rows_[std::size_t(index)]) layout->removeWidget(rows_[std::size_t(index)]);
    }
    // Taking a widget out of a layout does not hide it, so rows in neither set, including those
    // past the end of a shortened copy, are hidden here.
    for (std::size_t index = 0; index < rows_.size(); ++index)
      if (rows_[index] && !shown[index]) rows_[index]->hide();
    placeRows(classNameRows_, placedClassNames_, sets_.classNameIndices);
    placeRows(otherRows_, placedOthers_, sets_.otherFieldIndices);
  }

  const bool hasClassNames = !sets_.classNameIndices.empty();
  classNames_->setVisible(hasClassNames);
  if (hasClassNames) {
    // Page indices are zero-based: index 4 is announced as page 5.
    const int firstPage = fields_[std::size_t(sets_.classNameIndices.front())].pageIndex + 1;
    classNamesDescription_->setText(
        QStringLiteral("Type a name and press Return. RAV Avidir writes it onto the worksheet pages and into the "
                       "letter boxes. Names in this file start around page %1.")
            .arg(firstPage));
  }
  letterBoxCaption_->setVisible(sets_.letterBoxCount >= 1);
  letterBoxCaption_->setText(QStringLiteral("%1 letter boxes update from these names.").arg(sets_.letterBoxCount));
  // Without class names the rows stand under "AcroForm fields"; with them, under "Other fields".
  fieldsHeading_->setVisible(!hasClassNames);
  noFields_->setVisible(fields_.empty());
  otherFieldsHeading_->setVisible(hasClassNames && !sets_.otherFieldIndices.empty());
  otherRowsBox_->setVisible(!sets_.otherFieldIndices.empty());
  // With class names and nothing else, the section has nothing to show.
  fieldsSection_->setVisible(!hasClassNames || !sets_.otherFieldIndices.empty());

  // Each row already holds its new value, so if a commit leads back into showFields, the same
  // choice is not found changed a second time.
  for (const int index : choicesToCommit) fillForm(index);
}

void InspectorFieldList::fillForm(int index) {
  if (!document_ || index < 0 || index >= int(fields_.size())) return;
  // Checked here too, whatever the editors allow.
  if (!document::permissionSnapshot(*document_->pdf()).allowsFormFieldEntry) return;
  // The whole copy goes along because one item's value may decide those of others. The result is
  // keyed by field name.
  const forms::FieldValues values = filledValues(fields_[std::size_t(index)], fields_);
  // A class name's letter boxes show their characters at once.
  bool choiceChanged = false;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const auto value = values.find(fields_[i].name);
    if (value == values.end()) continue;
    fields_[i].value = value->second;
    // Rows are refreshed only where they exist. A choice change reported here needs no further
    // commit, since its value is among those merged below.
    if (i < rows_.size() && rows_[i]) showRow(int(i), choiceChanged);
  }
  // Comes after the copy is updated, so that a refresh set off by the merge finds the same values
  // in the rows.
  document_->mergeFieldValues(values);
  if (undoManager_) {
    // Undoing it changes no value; the step is there so that the fill shows in the window's history.
    undoManager_->registerUndo(document_, [] {});
    undoManager_->setActionName(tr("Fill Form"));
  }
}

void InspectorFieldList::goToFirstNamePage() {
  // An empty set has no front element, so it must be ruled out before the page is looked up.
  if (!document_ || sets_.classNameIndices.empty()) return;
  document_->requestGoToPage(fields_[std::size_t(sets_.classNameIndices.front())].pageIndex);
}

}  // namespace app
