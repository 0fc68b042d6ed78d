#pragma once
// A document window's inspector column: a scrolling panel of the document's facts, its permissions, the
// features it uses that ISO PDF lacks, the default look of filled names, and its form fields with editors.
// Every section but the field list is read afresh from the document whenever it publishes a change; the
// field list keeps a working copy (InspectorFieldList.h).
//
// The document is held weakly: once it is gone the panel shows what it showed last and changes nothing.

#include <QPointer>
#include <QScrollArea>

namespace document {
class PDFFileDocument;
}
namespace ui {
class UndoManager;
}

namespace app {

class DocumentFactsSection;
class FormTextSection;
class InspectorFieldList;
class PermissionsSection;
class UnsupportedFeaturesSection;

class InspectorSidebar : public QScrollArea {
  Q_OBJECT

 public:
  // The window's document and undo manager, both held weakly; Fill Form registers its steps with the undo
  // manager when there is one.
  explicit InspectorSidebar(document::PDFFileDocument* document, ui::UndoManager* undoManager = nullptr,
                            QWidget* parent = nullptr);

  InspectorFieldList* fieldList() const { return fieldList_; }

  // Reads every section but the field list from the document again.
  void refresh();

 private:
  QPointer<document::PDFFileDocument> document_;
  DocumentFactsSection* facts_;
  PermissionsSection* permissions_;
  UnsupportedFeaturesSection* unsupportedFeatures_;
  FormTextSection* formText_;
  InspectorFieldList* fieldList_;
};

}  // namespace app
