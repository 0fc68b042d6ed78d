// The inspector's field list on generated forms: which sections and rows show, what each editor commits,
// what is locked, and how rows follow the document's generation and form revision.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include "InspectorForms.h"
#include "InspectorTestSupport.h"
#include "app/InspectorFieldList.h"
#include "app/InspectorFieldRow.h"
#include "app/InspectorSidebar.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Widget.h"
#include "platform/ui/UndoManager.h"

namespace {

using apptest::editorOf;
using apptest::visibleTexts;

class InspectorFieldListTest : public ::testing::Test {
 protected:
  void open(const core::Bytes& bytes) {
    document = apptest::openDocument(bytes);
    sidebar = std::make_unique<app::InspectorSidebar>(document.get(), &undo);
    sidebar->resize(340, 1000);
    sidebar->show();
    apptest::runPostedSteps();
    list = sidebar->fieldList();
  }
  void openClassList() { open(apptest::formWithFields(apptest::classListFields(), apptest::kClassListPages)); }
  void openWithOthers() {
    open(apptest::formWithFields(apptest::classListWithOtherFields(), apptest::kClassListWithOthersPages));
  }
  QStringList listTexts() { return visibleTexts(list); }
  // Types into the text field of that name; `key` (Return, Tab) afterwards when given.
  void type(const QString& name, const QString& text, std::optional<Qt::Key> key = std::nullopt) {
    auto* field = editorOf<QLineEdit>(*list, name);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    // Key by key with their texts: QTest::keyClicks knows only ASCII.
    for (const QChar character : text)
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
    if (key) QTest::keyClick(field, *key);
  }
  QString stored(const QString& name) const {
    const auto found = document->fieldValues().find(name);
    return found == document->fieldValues().end() ? QStringLiteral("<none>") : found->second;
  }

  ui::UndoManager undo;
  std::unique_ptr<document::PDFFileDocument> document;
  std::unique_ptr<app::InspectorSidebar> sidebar;
  app::InspectorFieldList* list = nullptr;
};

TEST_F(InspectorFieldListTest, ClassListShowsClassNamesAndCountsLetterBoxes) {
  openClassList();
  const QStringList texts = listTexts();
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.first(), "Class names");
  EXPECT_TRUE(texts.contains("Type a name and press Return. RAV Avidir writes it onto the worksheet pages and into "
                             "the letter boxes. Names in this file start around page 2."));
  EXPECT_TRUE(texts.contains("Go to first name page"));
  EXPECT_EQ(texts.last(), "6 letter boxes update from these names.");
  for (const char* absent : {"AcroForm fields", "Other fields", "No fillable fields in this file."})
    EXPECT_FALSE(texts.contains(absent)) << absent;
  // Thirty rows in class order, letter boxes never listed.
  QStringList names;
  for (const QString& text : texts)
    if (text.startsWith("Student ") || text.startsWith("S3L")) names << text;
  QStringList expected;
  for (int student = 1; student <= 30; ++student) expected << QStringLiteral("Student %1").arg(student);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(texts.at(texts.indexOf("Student 16") + 1), "Page 3");

  // The button turns to the first name's page on the next turn.
  for (QPushButton* button : list->findChildren<QPushButton*>())
    if (button->text() == "Go to first name page") QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(document->currentPageIndex(), 0);
  apptest::runPostedSteps();
  EXPECT_EQ(document->currentPageIndex(), 1);
}

TEST_F(InspectorFieldListTest, SectionsForEachKindOfForm) {
  using Kind = apptest::FieldSpec::Kind;
  const struct {
    const char* name;
    std::vector<apptest::FieldSpec> fields;
    int pages;
    QStringList expected;  // the list's texts but the rows' own
  } cases[] = {
      {"no field", {}, 1, {"AcroForm fields", "No fillable fields in this file."}},
      {"letter boxes only", {apptest::field("S1L1"), apptest::field("S1L2")}, 1, {"AcroForm fields"}},
      {"other fields only", {apptest::field("Zażółć"), apptest::field("Student"), apptest::field("S3L", Kind::checkbox)},
       1, {"AcroForm fields"}},
      {"class names and others", apptest::classListWithOtherFields(), apptest::kClassListWithOthersPages,
       {"Class names", "6 letter boxes update from these names.", "Other fields"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(apptest::formWithFields(c.fields, c.pages));
    QStringList texts;
    for (const QString& text : listTexts())
      if (text == "Class names" || text.endsWith("letter boxes update from these names.") || text == "Other fields" ||
          text == "AcroForm fields" || text == "No fillable fields in this file.")
        texts << text;
    EXPECT_EQ(texts, c.expected);
  }
  // The other fields by name, after the class names.
  const QStringList texts = listTexts();
  QStringList others;
  for (const char* name : {"Agree", "Grade", "School", "Signature", "Size", "Teacher"}) {
    EXPECT_GT(texts.indexOf(name), texts.indexOf("Other fields")) << name;
    others << name;
  }
  QStringList shown = texts.filter(QRegularExpression("^(Agree|Grade|School|Signature|Size|Teacher)$"));
  EXPECT_EQ(shown, others);
}

TEST_F(InspectorFieldListTest, ClassNameCommittedWithReturnFillsItsLetterBoxes) {
  openClassList();
  const struct {
    QString typed;
    QStringList boxes;  // S3L1 to S3L6
  } steps[] = {
      {"Annabel", {"A", "n", "n", "a", "b", "e"}},
      {"Ann", {"A", "n", "n", "", "", ""}},  // shortening clears the boxes past the name
      {"Łucja Ż", {"Ł", "u", "c", "j", "a", " "}},
      {"Ελένη", {"Ε", "λ", "έ", "ν", "η", ""}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed.toStdString());
    type("Student 3", step.typed, Qt::Key_Return);
    EXPECT_EQ(stored("Student 3"), step.typed);
    EXPECT_EQ(apptest::listedValue(*list, "Student 3"), step.typed);
    for (int box = 1; box <= 6; ++box) {
      const QString name = QStringLiteral("S3L%1").arg(box);
      EXPECT_EQ(stored(name), step.boxes[box - 1]) << name.toStdString();
      EXPECT_EQ(apptest::listedValue(*list, name), step.boxes[box - 1]) << name.toStdString();  // at once
    }
    EXPECT_TRUE(document->isEdited());
    apptest::runPostedSteps();  // the revision bump lays the same values over the copy
    EXPECT_EQ(editorOf<QLineEdit>(*list, "Student 3")->text(), step.typed);
    EXPECT_EQ(apptest::listedValue(*list, "S3L1"), step.boxes[0]);
  }
  EXPECT_EQ(stored("Student 4"), "<none>");
}

TEST_F(InspectorFieldListTest, UndoingFillFormChangesNothingAndKeepsTheDocumentEdited) {
  openClassList();
  type("Student 3", "Ann", Qt::Key_Return);
  EXPECT_EQ(undo.undoActionName(), "Fill Form");
  apptest::runPostedSteps();
  const forms::FieldValues filled = document->fieldValues();
  ASSERT_TRUE(undo.canUndo());
  undo.undo();
  apptest::runPostedSteps();
  EXPECT_EQ(document->fieldValues(), filled);
  EXPECT_EQ(apptest::listedValue(*list, "Student 3"), "Ann");
  EXPECT_EQ(apptest::listedValue(*list, "S3L1"), "A");
  EXPECT_TRUE(document->isEdited());  // the window's title keeps its edited mark
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());  // nothing to redo: undoing did nothing
}

TEST_F(InspectorFieldListTest, TabCommitsAndMovesOnOtherFocusLossDoesNot) {
  openWithOthers();
  type("Teacher", "Pani Wiśniewska", Qt::Key_Tab);
  EXPECT_EQ(stored("Teacher"), "Pani Wiśniewska");
  EXPECT_FALSE(editorOf(*list, "Teacher")->hasFocus());

  // Typed, then the focus goes elsewhere: only the working copy has it.
  type("Student 5", "Οδυσσέας");
  editorOf(*list, "Teacher")->setFocus();
  EXPECT_EQ(stored("Student 5"), "<none>");
  EXPECT_EQ(apptest::listedValue(*list, "Student 5"), "Οδυσσέας");
  // A value stored meanwhile is not the typed one's business, but the next generation drops the typing.
  document->setGeneration(document->generation() + 1);
  apptest::runPostedSteps();
  EXPECT_EQ(apptest::listedValue(*list, "Student 5"), "");
  EXPECT_EQ(editorOf<QLineEdit>(*list, "Student 5")->text(), "");
  EXPECT_EQ(apptest::listedValue(*list, "Teacher"), "Pani Wiśniewska");  // stored, so laid over again
}

TEST_F(InspectorFieldListTest, CheckBoxWritesOneOrZeroAndShowsAnythingElseAsOff) {
  openWithOthers();
  // Stored values come back to the list when the document rewrites the fields' page: it is the one shown.
  document->goToPage(3, false);
  auto* agree = editorOf<QCheckBox>(*list, "Agree");
  ASSERT_NE(agree, nullptr);
  EXPECT_EQ(agree->text(), "On");
  EXPECT_FALSE(agree->isChecked());
  QTest::mouseClick(agree, Qt::LeftButton);
  EXPECT_EQ(stored("Agree"), "1");
  apptest::runPostedSteps();
  EXPECT_TRUE(agree->isChecked());
  QTest::mouseClick(agree, Qt::LeftButton);
  EXPECT_EQ(stored("Agree"), "0");

  document->mergeFieldValues({{"Agree", "Yes"}});
  apptest::runPostedSteps();
  EXPECT_EQ(apptest::listedValue(*list, "Agree"), "Yes");
  EXPECT_FALSE(agree->isChecked());
}

// A radio group is a picker of its buttons' states: picking one chooses that button, and the group's value
// is the state's name.
TEST_F(InspectorFieldListTest, RadioGroupPicksOneOfItsButtons) {
  openWithOthers();
  document->goToPage(3, false);
  apptest::runPostedSteps();
  auto* size = editorOf<QComboBox>(*list, "Size");
  ASSERT_NE(size, nullptr);
  ASSERT_EQ(size->count(), 2);
  EXPECT_EQ(size->itemText(0), "S");
  EXPECT_EQ(size->itemText(1), "L");
  EXPECT_EQ(size->currentIndex(), -1) << "no button is on";
  EXPECT_FALSE(document->isEdited());

  size->setCurrentIndex(1);
  emit size->activated(1);
  EXPECT_EQ(stored("Size"), "/L");
  EXPECT_TRUE(document->isEdited());
  const auto& group = document->formIndex().widgetsByName.at("Size");
  ASSERT_EQ(group.size(), 2u);
  EXPECT_FALSE(group[0]->buttonState());
  EXPECT_TRUE(group[1]->buttonState());
  apptest::runPostedSteps();
  EXPECT_EQ(size->currentText(), "L");

  size->setCurrentIndex(0);
  emit size->activated(0);
  EXPECT_EQ(stored("Size"), "/S");
  EXPECT_TRUE(group[0]->buttonState());
  EXPECT_FALSE(group[1]->buttonState());
}

// Turning the wheel over a picker that does not have the focus scrolls the inspector and changes no value.
TEST_F(InspectorFieldListTest, TheWheelOverAnUnfocusedPickerScrollsInstead) {
  openWithOthers();
  sidebar->resize(340, 300);
  document->goToPage(3, false);
  apptest::runPostedSteps();
  auto* grade = editorOf<QComboBox>(*list, "Grade");
  ASSERT_NE(grade, nullptr);
  sidebar->ensureWidgetVisible(grade, 0, 100);
  QScrollBar* scroll = sidebar->verticalScrollBar();
  ASSERT_LT(scroll->value(), scroll->maximum());
  const int before = scroll->value();
  // As the desktop delivers it (sendEvent would make it a program's own): only such a wheel event goes on to
  // the widgets around its receiver.
  const QPoint inside = grade->rect().center();
  const auto turnWheel = [&] {
    QWheelEvent wheel(inside, grade->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(grade, &wheel);
  };
  turnWheel();
  EXPECT_EQ(grade->currentText(), "B");
  EXPECT_EQ(stored("Grade"), "B");
  EXPECT_GT(scroll->value(), before) << "the inspector scrolled";
  EXPECT_FALSE(document->isEdited());
  // With the focus the picker takes the wheel, as a focused control does.
  QApplication::setActiveWindow(sidebar.get());
  grade->setFocus();
  ASSERT_TRUE(grade->hasFocus());
  turnWheel();
  EXPECT_EQ(grade->currentText(), "C");
}

TEST_F(InspectorFieldListTest, ChoicePicksFromItsOptionsAndCommitsAChangeARefreshBrings) {
  openWithOthers();
  document->goToPage(3, false);
  apptest::runPostedSteps();
  auto* grade = editorOf<QComboBox>(*list, "Grade");
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(grade->count(), 3);
  EXPECT_EQ(grade->currentText(), "B");
  EXPECT_FALSE(document->isEdited());  // first display commits nothing

  EXPECT_FALSE(undo.canUndo());

  grade->setCurrentIndex(2);
  emit grade->activated(2);
  EXPECT_EQ(stored("Grade"), "C");
  EXPECT_TRUE(document->isEdited());
  apptest::runPostedSteps();

  // A value stored elsewhere reaches the row with the next revision; committed again, it is what the
  // document holds already, so it marks nothing edited.
  document->mergeFieldValues({{"Grade", "A"}});
  document->clearEdited();
  apptest::runPostedSteps();
  EXPECT_EQ(grade->currentText(), "A");
  EXPECT_FALSE(document->isEdited());
  EXPECT_EQ(stored("Grade"), "A");
  for (int step = 0; step < 2; ++step) {
    EXPECT_EQ(undo.undoActionName(), "Fill Form");
    undo.undo();
  }
  EXPECT_FALSE(undo.canUndo());

  // A value that is none of the options shows no selection.
  document->mergeFieldValues({{"Grade", "Z"}});
  apptest::runPostedSteps();
  EXPECT_EQ(grade->currentIndex(), -1);
}

TEST_F(InspectorFieldListTest, LockedFieldsHaveDisabledEditors) {
  openWithOthers();
  for (const char* name : {"School", "Signature"}) EXPECT_FALSE(editorOf(*list, name)->isEnabled()) << name;
  for (const char* name : {"Student 1", "Teacher", "Agree", "Size", "Grade"})
    EXPECT_TRUE(editorOf(*list, name)->isEnabled()) << name;
  EXPECT_EQ(editorOf<QLineEdit>(*list, "School")->text(), "Northfield");

  const core::Bytes restricted = apptest::encryptedWithQpdf(
      apptest::formWithFields(apptest::classListWithOtherFields(), apptest::kClassListWithOthersPages), "",
      {"--form=n", "--annotate=n"});
  if (restricted.empty()) GTEST_SKIP() << "qpdf missing";
  open(restricted);
  ASSERT_FALSE(list->fields().empty());
  for (const char* name : {"Student 1", "Teacher", "Agree", "Size", "Grade", "School", "Signature"})
    EXPECT_FALSE(editorOf(*list, name)->isEnabled()) << name;
  // Fill Form checks the permission itself.
  int student = 0;
  while (list->fields()[std::size_t(student)].name != "Student 1") ++student;
  const forms::FieldValues before = document->fieldValues();
  list->fillForm(student);
  EXPECT_EQ(document->fieldValues(), before);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(document->isEdited());
}

TEST_F(InspectorFieldListTest, RowsAreKeptByPositionAcrossGenerations) {
  openWithOthers();
  std::vector<app::InspectorFieldRow*> rows;
  for (int index = 0; index < int(list->fields().size()); ++index) rows.push_back(list->row(index));
  const auto rowCount = list->findChildren<app::InspectorFieldRow*>().size();
  for (int turn = 0; turn < 3; ++turn) {
    document->setGeneration(document->generation() + 1);
    apptest::runPostedSteps();
  }
  for (int index = 0; index < int(list->fields().size()); ++index) EXPECT_EQ(list->row(index), rows[std::size_t(index)]);
  EXPECT_EQ(list->findChildren<app::InspectorFieldRow*>().size(), rowCount);
  EXPECT_EQ(visibleTexts(list).filter(QRegularExpression("^Student \\d+$")).size(), 30);
}

}  // namespace
