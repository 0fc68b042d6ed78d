/*
 * Stacks the inspector's sections in one scrolling column and ties them to the document's signals.
 * A change in the document runs refresh(), which hands the document to the fact sections and tells
 * the form text section to read it again. The field list is left out of that path and hears only
 * from the form text section.
 */
#include "app/InspectorSidebar.h"

#include <QVBoxLayout>

#include "app/FormTextSection.h"
#include "app/InspectorFactSections.h"
#include "app/InspectorFieldList.h"
#include "document/PDFFileDocument.h"

namespace app {

InspectorSidebar::InspectorSidebar(document::PDFFileDocument* document, ui::UndoManager* undoManager, QWidget* parent)
    : QScrollArea(parent), document_(document) {
  setWindowTitle(QStringLiteral("Inspector"));
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);

  // Made without a parent because setWidget() below takes ownership; the sections go with it.
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setSpacing(18);
  facts_ = new DocumentFactsSection(content);
  permissions_ = new PermissionsSection(content);
  unsupportedFeatures_ = new UnsupportedFeaturesSection(content);
  formText_ = new FormTextSection(document, content);
  fieldList_ = new InspectorFieldList(document, undoManager, content);
  // List order is the order from top to bottom. The element type is spelled out because the
  // pointers have different types.
  for (QWidget* section : std::initializer_list<QWidget*>{facts_, permissions_, unsupportedFeatures_, formText_, fieldList_})
    layout->addWidget(section);
  // Takes up spare height, so the sections stay together at the top of a tall window.
  layout->addStretch(1);
  setWidget(content);

  connect(formText_, &FormTextSection::filledNamesRestyled, fieldList_, &InspectorFieldList::refreshFieldValues);
  if (document_) {
    // The coalesced signal covers everything the sections show, the permissions after an unlock included
    // (it moves the generation); the style's own signal keeps the controls in step while they are used.
    connect(document_, &document::PDFFileDocument::changed, this, &InspectorSidebar::refresh);
    connect(document_, &document::PDFFileDocument::formStyleChanged, formText_, &FormTextSection::refresh);
  }
  refresh();
}

void InspectorSidebar::refresh() {
  // The weak pointer reads null once the document is destroyed, and also when none was given.
  if (!document_) return;
  facts_->refresh(*document_);
  permissions_->refresh(*document_);
  unsupportedFeatures_->refresh(*document_);
  formText_->refresh();
}

}  // namespace app
