/*
 * Lets tests read an inspector as its user sees it, and prepares the documents shown in it.
 * Visible child widgets are collected and sorted by position, and the texts and permission marks
 * are drawn from that order. Positions come from the layouts, so the panel has to be shown and its
 * events processed before it is read. Single fields are instead looked up by name in the field
 * list.
 */
#include "InspectorTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <algorithm>

#include "app/InspectorFieldList.h"
#include "app/InspectorFieldRow.h"
#include "document/PDFFileDocument.h"
#include "support/TestSupport.h"

namespace apptest {
namespace {

// Sorts by the top edge, then the left one: (200,40), (10,40), (10,20) becomes (10,20), (10,40),
// (200,40). One pixel of height outweighs the horizontal position. Widgets at the same point keep
// the order findChildren gave them.
template <class Widget>
std::vector<std::pair<QPoint, Widget*>> visibleInOrder(QWidget* root) {
  std::vector<std::pair<QPoint, Widget*>> found;
  for (Widget* widget : root->findChildren<Widget*>())
    if (widget->isVisibleTo(root)) found.emplace_back(widget->mapTo(root, QPoint(0, 0)), widget);
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
  });
  return found;
}

}  // namespace

std::unique_ptr<document::PDFFileDocument> openDocument(const core::Bytes& bytes) {
  auto document = document::PDFFileDocument::initWithData(bytes);
  runPostedSteps();
  return document;
}

void runPostedSteps() {
  // Twice: a posted step may post the next (a value commit posts the revision bump, which posts `changed`).
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
}

QStringList visibleTexts(QWidget* root) {
  // Positions come from the layouts, which run once the panel is shown.
  EXPECT_TRUE(root->isVisible());
  QApplication::processEvents();
  std::vector<std::pair<QPoint, QWidget*>> widgets;
  for (const auto& found : visibleInOrder<QLabel>(root)) widgets.emplace_back(found.first, found.second);
  for (const auto& found : visibleInOrder<QAbstractButton>(root)) widgets.emplace_back(found.first, found.second);
  // Labels and buttons were each in order on their own; the joined list has to be sorted again so
  // that a button takes its place between labels.
  std::stable_sort(widgets.begin(), widgets.end(), [](const auto& a, const auto& b) {
    return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
  });
  QStringList texts;
  for (const auto& [position, widget] : widgets) {
    const QString text = qobject_cast<QLabel*>(widget) ? static_cast<QLabel*>(widget)->text()
                                                        : static_cast<QAbstractButton*>(widget)->text();
    if (!text.isEmpty()) texts << text;
  }
  return texts;
}

QStringList permissionMarks(QWidget* root) {
  QStringList marks;
  for (const auto& [position, label] : visibleInOrder<QLabel>(root)) {
    // A mark is known by its accessible name and not by its text, so labels named otherwise are
    // passed over.
    const QString name = label->accessibleName();
    if (name == "Allowed" || name == "Not allowed") marks << name;
  }
  return marks;
}

// A field and its row share one index. A null result has already recorded a failure with the
// field's name, but the caller still has to stop before using it.
QWidget* editorOf(const app::InspectorFieldList& list, const QString& name) {
  const auto& fields = list.fields();
  for (int index = 0; index < int(fields.size()); ++index) {
    if (fields[std::size_t(index)].name != name) continue;
    app::InspectorFieldRow* row = list.row(index);
    EXPECT_NE(row, nullptr) << name.toStdString();
    return row ? row->editor() : nullptr;
  }
  ADD_FAILURE() << "no field " << name.toStdString();
  return nullptr;
}

QString listedValue(const app::InspectorFieldList& list, const QString& name) {
  for (const auto& item : list.fields())
    if (item.name == name) return item.value;
  // A null string compares equal to an empty one, so an unknown name gives the same answer as an
  // unfilled field.
  return {};
}

core::Bytes encryptedWithQpdf(const core::Bytes& pdf, const std::string& userPassword,
                              const std::vector<std::string>& restrictions) {
  if (!testsupport::haveTool("qpdf")) return {};
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), pdf);
  // qpdf takes the user password, the owner password and the key length in this order.
  // Restrictions belong to the encryption options and so have to come before the "--" that closes
  // them.
  std::vector<std::string> argv{"qpdf", "--encrypt", userPassword, "owner-secret", "256"};
  argv.insert(argv.end(), restrictions.begin(), restrictions.end());
  argv.insert(argv.end(), {"--", dir.file("in.pdf"), dir.file("out.pdf")});
  const auto result = testsupport::run(argv);
  // Code 3 means warnings only, and the output was written all the same.
  if (result.exitCode != 0 && result.exitCode != 3) return {};
  return testsupport::readBytes(dir.file("out.pdf"));
}

}  // namespace apptest
