#pragma once
// The inspector's first sections, read afresh from the document on each refresh: the document's facts
// (pages, PDF version, title), what its permissions allow, and the features it uses that ISO PDF lacks.

#include <QWidget>

#include "document/UnsupportedFeatureScan.h"

class QFormLayout;
class QLabel;
class QVBoxLayout;

namespace document {
class PDFFileDocument;
}

namespace app {

class DocumentFactsSection : public QWidget {
  Q_OBJECT

 public:
  explicit DocumentFactsSection(QWidget* parent = nullptr);
  void refresh(const document::PDFFileDocument& document);

 private:
  QFormLayout* rows_;
  QLabel* pages_;
  QLabel* version_;
  QLabel* title_;
};

class PermissionsSection : public QWidget {
  Q_OBJECT

 public:
  explicit PermissionsSection(QWidget* parent = nullptr);
  void refresh(const document::PDFFileDocument& document);

 private:
  struct Row {
    QLabel* mark = nullptr;
    bool allowed = false;
    bool shown = false;
  };
  void showMark(Row& row, bool allowed);

  std::vector<Row> rows_;  // in the order of the labels
  QLabel* encrypted_;
};

// Hidden while the document uses no such feature.
class UnsupportedFeaturesSection : public QWidget {
  Q_OBJECT

 public:
  explicit UnsupportedFeaturesSection(QWidget* parent = nullptr);
  void refresh(const document::PDFFileDocument& document);

  static QString note(document::UnsupportedPDFFeature feature);

 private:
  QVBoxLayout* layout_;
  std::vector<document::UnsupportedPDFFeature> shown_;
  std::vector<QLabel*> notes_;
};

}  // namespace app
