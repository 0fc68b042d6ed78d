// Names filled through the inspector reach the saved file: the fields' values, as qpdf reads them, and
// text on the names' page, as pdftotext finds it.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <map>

#include "InspectorForms.h"
#include "InspectorTestSupport.h"
#include "app/InspectorFieldList.h"
#include "app/InspectorSidebar.h"
#include "document/DocumentController.h"
#include "document/PDFFileDocument.h"
#include "document/ScriptedPrompts.h"
#include "support/TestSupport.h"

namespace {

// Field full name to value, read by qpdf; an empty map when qpdf fails.
std::map<QString, QString> qpdfFieldValues(const std::string& path) {
  // qpdf exits with 3 when it did its work but had warnings, so 0 and 3 both pass. With another
  // code the failure is recorded and parsing still goes on; output that is no JSON object gives an
  // empty map.
  const auto result = testsupport::run({"qpdf", "--json", "--json-key=acroform", path});
  EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 3) << result.err;
  std::map<QString, QString> values;
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  for (const QJsonValue field : json["acroform"].toObject()["fields"].toArray()) {
    QString value = field["value"].toString();
    // "u:Ann" becomes "Ann", while a value without the prefix is kept as it stands. A value that
    // is no JSON string has already become an empty string here, so an unset field reads as "".
    if (value.startsWith("u:")) value = value.mid(2);  // a text string, in the version-2 form
    values[field["fullname"].toString()] = value;
  }
  return values;
}

// Pages count from 1. Giving the same number as first and last page keeps the other pages' text
// out of the result, and "-" sends it to standard output.
std::string pageText(const std::string& path, int pageNumber) {
  const std::string page = std::to_string(pageNumber);
  return testsupport::run({"pdftotext", "-enc", "UTF-8", "-f", page, "-l", page, path, "-"}).out;
}

TEST(InspectorSave, FilledClassNamesAreInTheSavedFileAndOnTheirPage) {
  if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
  testsupport::TempDir dir;
  const std::string path = dir.file("klasa 3b.pdf");
  testsupport::writeBytes(path, apptest::formWithFields(apptest::classListFields(), apptest::kClassListPages));

  documenttest::ScriptedPrompts prompts;
  document::DocumentController controller(prompts);
  document::PDFFileDocument* document = controller.openFile(QString::fromStdString(path));
  ASSERT_NE(document, nullptr);
  app::InspectorSidebar sidebar(document);
  sidebar.resize(340, 900);
  sidebar.show();
  apptest::runPostedSteps();

  const std::pair<QString, QString> names[] = {{"Student 3", "Ann"}, {"Student 16", "Żaneta Dvořák"}};
  for (const auto& [field, name] : names) {
    auto* editor = apptest::editorOf<QLineEdit>(*sidebar.fieldList(), field);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Each character travels as the event's text under Key_unknown, so letters such as Ż and ř
    // need no key code of their own.
    for (const QChar character : name)
      QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(character), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
  }
  ASSERT_TRUE(document->isEdited());

  // The callback may come after save() has returned, so the event loop runs until it does, for at
  // most 60 seconds. Two flags keep "not finished yet" apart from "finished and failed".
  bool finished = false, saved = false;
  controller.save(document, [&](bool ok) {
    finished = true;
    saved = ok;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60'000));
  ASSERT_TRUE(saved) << prompts.errors.join("; ").toStdString();
  EXPECT_FALSE(document->isEdited());

  const std::map<QString, QString> values = qpdfFieldValues(path);
  ASSERT_FALSE(values.empty());
  // One name fills several fields: "Ann" puts A, n, n into S3L1 to S3L3 and leaves S3L4 to S3L6
  // empty. Student 4 was never typed into and guards against a value landing in the neighbouring
  // field.
  const std::map<QString, QString> expected = {{"Student 3", "Ann"},     {"S3L1", "A"}, {"S3L2", "n"}, {"S3L3", "n"},
                                               {"S3L4", ""},            {"S3L5", ""},  {"S3L6", ""},
                                               {"Student 16", "Żaneta Dvořák"}, {"Student 4", ""}};
  for (const auto& [field, value] : expected) {
    // Checked first because at() throws for a missing key, which would end the test without naming
    // the field.
    ASSERT_TRUE(values.contains(field)) << field.toStdString();
    EXPECT_EQ(values.at(field), value) << field.toStdString();
  }
  // Student 3 is on page 2, Student 16 on page 3, and the cover page has neither.
  EXPECT_NE(pageText(path, 2).find("Ann"), std::string::npos) << pageText(path, 2);
  EXPECT_NE(pageText(path, 3).find("Żaneta Dvořák"), std::string::npos) << pageText(path, 3);
  EXPECT_EQ(pageText(path, 1).find("Ann"), std::string::npos);
}

}  // namespace
