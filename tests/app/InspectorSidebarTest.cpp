// The inspector panel's sections as a document gives them: facts, permissions (locked, restricted,
// unlocked), features outside ISO PDF, and the Form text controls writing the document's style.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "InspectorForms.h"
#include "InspectorTestSupport.h"
#include "app/FormTextChoices.h"
#include "app/InspectorFactSections.h"
#include "app/InspectorFieldList.h"
#include "app/InspectorSidebar.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "support/CraftedFiles.h"
#include "support/GeneratedDocuments.h"
#include "support/TestSupport.h"

namespace {

using apptest::visibleTexts;

// Goes through a full open, change and write, so the panel later reads the title from file bytes.
// An empty string is still handed over as a Title attribute, which sets that case apart from a
// file never given one.
core::Bytes withTitleEntry(const core::Bytes& pdf, const std::string& title) {
  auto document = pdf::Document::open(pdf);
  document->setAttributes({{"Title", title}});
  return document->write();
}

// The texts of the Document section: from its heading up to the next heading.
QStringList documentSection(const QStringList& texts) {
  // A missing heading gives -1. Without "Permissions", end is -1 and lies before start, so the
  // result is empty rather than the rest of the panel. With the headings at 0 and 5, texts 0 to 4
  // are returned.
  const qsizetype start = texts.indexOf("Document");
  const qsizetype end = texts.indexOf("Permissions");
  return start < 0 || end < start ? QStringList() : texts.mid(start, end - start);
}

TEST(InspectorSidebar, DocumentSectionShowsPagesVersionAndATitleOnlyWhenThereIsOne) {
  const core::Bytes untitled = apptest::formWithFields({}, 3);
  const struct {
    const char* name;
    core::Bytes bytes;
    QStringList rows;
  } cases[] = {
      {"no title", untitled, {"Document", "Pages", "3", "PDF", "1.7"}},
      {"empty title", withTitleEntry(untitled, ""), {"Document", "Pages", "3", "PDF", "1.7"}},
      {"title", withTitleEntry(untitled, "Klasa 3b — Ελληνικά, Příliš žluťoučký"),
       {"Document", "Pages", "3", "PDF", "1.7", "Title", "Klasa 3b — Ελληνικά, Příliš žluťoučký"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = apptest::openDocument(c.bytes);
    app::InspectorSidebar sidebar(document.get());
    sidebar.resize(320, 900);
    sidebar.show();
    const QStringList texts = visibleTexts(sidebar.widget());
    // The whole section is compared, so a Title row with nothing beside it would fail the empty
    // title case just as a missing row fails the last one.
    EXPECT_EQ(documentSection(texts), c.rows) << texts.join(" | ").toStdString();
  }
}

TEST(InspectorSidebar, DamagedAndLargeFilesShowThePagesTheyReach) {
  // Each entry pairs a file's bytes with the page count the panel has to show, which for a crafted
  // file is the number of pages that can be reached.
  std::vector<std::pair<std::string, std::pair<core::Bytes, int>>> files;
  for (const auto& crafted : testsupport::craftedFiles())
    files.push_back({crafted.name, {crafted.bytes, crafted.reachablePages}});
  files.push_back({"2,000 pages", {testsupport::twoThousandPageFile(), testsupport::kGeneratedPageCount}});
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    auto document = apptest::openDocument(file.first);
    app::InspectorSidebar sidebar(document.get());
    sidebar.resize(320, 900);
    sidebar.show();
    const QStringList texts = visibleTexts(sidebar.widget());
    const QStringList facts = documentSection(texts);
    // Five texts are the heading and two rows of label and value. The check has to stop the test,
    // since facts[2], the value beside "Pages", is read next.
    ASSERT_GE(facts.size(), 5);
    EXPECT_EQ(facts[2], QString::number(file.second));
    EXPECT_TRUE(texts.contains("No fillable fields in this file."));
  }
}

TEST(InspectorSidebar, SectionsComeInOrderAndTheFeatureNotesOnlyWhenThereAreFeatures) {
  auto document = apptest::openDocument(apptest::formWithFields({}, 1));
  app::InspectorSidebar sidebar(document.get());
  sidebar.resize(320, 1200);
  sidebar.show();
  EXPECT_EQ(sidebar.windowTitle(), "Inspector");
  const QString xfa = app::UnsupportedFeaturesSection::note(document::UnsupportedPDFFeature::xfa);
  const QString drm = app::UnsupportedFeaturesSection::note(document::UnsupportedPDFFeature::adobeDRM);
  // Serves as a filter on the panel's texts. "Class names" and "Other fields" are listed although
  // this form has no fields, so that either heading turning up would break the comparisons below.
  const QStringList headings = {"Document", "Permissions", "Not in ISO PDF", "Form text", "Class names",
                                "AcroForm fields", "Other fields"};
  // Reads the panel afresh at each call and keeps the order of visibleTexts, so equality checks
  // both which headings are shown and how they follow each other.
  auto shownHeadings = [&] {
    QStringList shown;
    for (const QString& text : visibleTexts(sidebar.widget()))
      if (headings.contains(text)) shown << text;
    return shown;
  };
  EXPECT_EQ(shownHeadings(), (QStringList{"Document", "Permissions", "Form text", "AcroForm fields"}));
  EXPECT_FALSE(visibleTexts(sidebar.widget()).contains(xfa));

  // Notes in the document's order, after a change the document publishes.
  document->setUnsupportedFeatures({document::UnsupportedPDFFeature::adobeDRM, document::UnsupportedPDFFeature::xfa});
  // The panel takes up the change in posted steps; reading it before they run could still find the
  // old sections.
  apptest::runPostedSteps();
  EXPECT_EQ(shownHeadings(), (QStringList{"Document", "Permissions", "Not in ISO PDF", "Form text", "AcroForm fields"}));
  QStringList texts = visibleTexts(sidebar.widget());
  ASSERT_TRUE(texts.contains(xfa) && texts.contains(drm));
  // Texts are sorted from top to bottom, so a smaller index means higher up in the panel. The DRM
  // note comes first because the document was given that feature first.
  EXPECT_LT(texts.indexOf(drm), texts.indexOf(xfa));
  EXPECT_LT(texts.indexOf("Not in ISO PDF"), texts.indexOf(drm));
  EXPECT_LT(texts.indexOf(xfa), texts.indexOf("Form text"));
  EXPECT_EQ(xfa, "This file uses Adobe XFA forms, which are not part of the ISO PDF standard. Standard AcroForm "
                 "fields still work.");
  EXPECT_EQ(drm, "This file uses Adobe document security. RAV Avidir cannot open Adobe DRM-protected content.");

  document->setUnsupportedFeatures({});
  apptest::runPostedSteps();
  // With the last feature gone the heading has to go too, not just the notes under it.
  EXPECT_EQ(shownHeadings(), (QStringList{"Document", "Permissions", "Form text", "AcroForm fields"}));
}

TEST(InspectorSidebar, PermissionsOfPlainRestrictedLockedAndUnlockedFiles) {
  const core::Bytes form = apptest::formWithFields(apptest::classListWithOtherFields(), apptest::kClassListWithOthersPages);
  // A user password keeps the file locked on opening. The restricted file below has an empty one,
  // so it opens at once but with printing, form filling and annotating denied.
  const core::Bytes locked = apptest::encryptedWithQpdf(form, "user");
  const core::Bytes restricted = apptest::encryptedWithQpdf(form, "", {"--print=none", "--form=n", "--annotate=n"});
  // encryptedWithQpdf returns no bytes when the tool is absent or fails, and an empty file would
  // test nothing here.
  if (locked.empty() || restricted.empty()) GTEST_SKIP() << "qpdf missing";
  const QStringList all(5, "Allowed");
  const QStringList none(5, "Not allowed");
  const struct {
    const char* name;
    // A reference, so the form's bytes are not copied into the table; the three byte arrays
    // outlive it.
    const core::Bytes& bytes;
    QStringList marks;  // Printing, Copying, Annotations, Forms, Page edits
    bool encrypted;
  } cases[] = {
      {"plain", form, all, false},
      {"restricted", restricted, {"Not allowed", "Allowed", "Not allowed", "Not allowed", "Allowed"}, true},
      {"locked", locked, none, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = apptest::openDocument(c.bytes);
    app::InspectorSidebar sidebar(document.get());
    sidebar.resize(320, 1200);
    sidebar.show();
    EXPECT_EQ(apptest::permissionMarks(sidebar.widget()), c.marks);
    const QStringList texts = visibleTexts(sidebar.widget());
    // Compared with the flag rather than just expected, so the plain file also proves that the
    // word is absent.
    EXPECT_EQ(texts.contains("Encrypted"), c.encrypted);
    for (const char* label : {"Printing", "Copying", "Annotations", "Forms", "Page edits"})
      EXPECT_TRUE(texts.contains(label)) << label;
  }

  // Unlocking ticks every row by itself: the document's own change notice is enough.
  auto document = apptest::openDocument(locked);
  app::InspectorSidebar sidebar(document.get());
  sidebar.resize(320, 1200);
  sidebar.show();
  // A locked document gives the panel no fields, though the form inside has them; this is the
  // state the unlock has to replace.
  EXPECT_TRUE(visibleTexts(sidebar.widget()).contains("No fillable fields in this file."));
  ASSERT_TRUE(document->unlock("user"));
  apptest::runPostedSteps();
  // No restrictions were passed to qpdf for this file, so the user password alone brings all five
  // permissions.
  EXPECT_EQ(apptest::permissionMarks(sidebar.widget()), all);
  const QStringList texts = visibleTexts(sidebar.widget());
  EXPECT_TRUE(texts.contains("Encrypted"));
  EXPECT_TRUE(texts.contains("Class names"));  // the fields came with the unlock
  EXPECT_TRUE(documentSection(texts).contains(QString::number(apptest::kClassListWithOthersPages)));
}

// Opens a class list form in a shown sidebar and finds the Form text controls in it. The sidebar
// owns the controls, so the raw pointers are valid only as long as it lives. The document is
// declared before the sidebar and is therefore destroyed after it.
class FormTextControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fields without values: the document stores none until something is filled.
    document = apptest::openDocument(apptest::formWithFields(apptest::classListFields(), apptest::kClassListPages));
    sidebar = std::make_unique<app::InspectorSidebar>(document.get());
    sidebar->resize(320, 1400);
    sidebar->show();
    slider = sidebar->findChild<QSlider*>();
    font = sidebar->findChild<QComboBox*>();  // the first combo box: the lists' rows come later
    // Check boxes and buttons are told apart by their text, so a changed label leaves the pointer
    // null.
    for (QCheckBox* box : sidebar->findChildren<QCheckBox*>())
      if (box->text() == "Use PDF fonts") usesDocumentFonts = box;
    for (QPushButton* button : sidebar->findChildren<QPushButton*>())
      if (button->text() == "Apply font to filled names") apply = button;
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the four
    // pointers without checking them.
    ASSERT_TRUE(slider && font && usesDocumentFonts && apply);
  }

  std::unique_ptr<document::PDFFileDocument> document;
  std::unique_ptr<app::InspectorSidebar> sidebar;
  QSlider* slider = nullptr;
  QComboBox* font = nullptr;
  QCheckBox* usesDocumentFonts = nullptr;
  QPushButton* apply = nullptr;
};

TEST_F(FormTextControls, SizeSliderStoresFittedBelowSevenPoints) {
  // The slider counts hundredths of a point: 1260 is stored as 12.6, while the label drops the
  // fraction and says "12 pt". A position under 700 stores 0, the value for a size fitted to the
  // field, so 690 gives "Auto" and not 6.9.
  const struct {
    int position;  // hundredths of a point
    double stored;
    const char* label;
  } cases[] = {{690, 0, "Auto"}, {700, 7, "7 pt"}, {1260, 12.6, "12 pt"}, {4800, 48, "48 pt"}, {0, 0, "Auto"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    slider->setValue(c.position);
    EXPECT_EQ(document->formStyle().fontSize, c.stored);
    EXPECT_TRUE(visibleTexts(sidebar->widget()).contains(c.label));
  }
  // Nothing is redrawn for a size: no revision follows.
  const auto revision = document->formRevision();
  apptest::runPostedSteps();
  EXPECT_EQ(document->formRevision(), revision);
  // A style set elsewhere moves the slider without writing the style back.
  forms::FormTextStyle style = document->formStyle();
  style.fontSize = 20.25;
  // Watching begins before the style is set. If the moved slider wrote its value back as a further
  // change, the count would be above one. 20.25 points is 2025 hundredths, so the slider can show
  // it without rounding.
  QSignalSpy styleChanges(document.get(), &document::PDFFileDocument::formStyleChanged);
  document->setFormStyle(style);
  EXPECT_EQ(styleChanges.count(), 1);
  EXPECT_EQ(slider->value(), 2025);
  EXPECT_EQ(document->formStyle().fontSize, 20.25);
}

TEST_F(FormTextControls, FontPickerWritesTheNameAndShowsNoSelectionForOneItDoesNotOffer) {
  std::vector<QString> items;
  for (int index = 0; index < font->count(); ++index) items.push_back(font->itemText(index));
  EXPECT_EQ(items, app::offeredFontNames());
  EXPECT_EQ(font->currentText(), "Helvetica");

  forms::FormTextStyle style = document->formStyle();
  style.fontName = "Zapfino";
  document->setFormStyle(style);
  // An index of -1 is how a combo box says that nothing is selected. Falling back to the first
  // item would show a font the document does not use.
  EXPECT_EQ(font->currentIndex(), -1);
  // Gives a delayed write from the picker the chance to happen, so the name is checked after it
  // could have been replaced.
  apptest::runPostedSteps();
  EXPECT_EQ(document->formStyle().fontName, "Zapfino");  // shown as no selection, kept

  if (font->count() > 1) {
    // Changing the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is emitted by hand. That alone moves no selection: the index found below has to
    // come from the sidebar's own handling.
    emit font->activated(1);
    EXPECT_EQ(document->formStyle().fontName, font->itemText(1).toStdString());
    EXPECT_EQ(font->currentIndex(), 1);
  }
}

TEST_F(FormTextControls, ColourIsStoredAsRgbComponentsInOneChange) {
  auto* swatch = sidebar->findChild<QToolButton*>();
  ASSERT_NE(swatch, nullptr);
  QTest::mouseClick(swatch, Qt::LeftButton);
  // The dialog is looked up only after the click, since it is the click that has to bring it up,
  // as a child of the sidebar.
  auto* dialog = sidebar->findChild<QColorDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
  // Created once the dialog is open, so it counts what choosing and accepting a colour does. A
  // separate change for each component would make three.
  QSignalSpy styleChanges(document.get(), &document::PDFFileDocument::formStyleChanged);
  // Hue 0 at full saturation and half value is red 0.5, green 0, blue 0. The tolerance of 0.01
  // leaves room for colour steps of 1/255, about 0.004.
  dialog->setCurrentColor(QColor::fromHsvF(0.0f, 1.0f, 0.5f));  // given in another model: dark red
  dialog->accept();
  EXPECT_EQ(styleChanges.count(), 1);
  EXPECT_NEAR(document->formStyle().red, 0.5, 0.01);
  EXPECT_NEAR(document->formStyle().green, 0.0, 0.01);
  EXPECT_NEAR(document->formStyle().blue, 0.0, 0.01);
}

TEST_F(FormTextControls, UsePdfFontsOnAFormWithoutValuesChangesTheFlagOnly) {
  // Both are preconditions: with no values there is no text to redraw, and the box must start
  // ticked for the click to clear it.
  ASSERT_TRUE(document->fieldValues().empty());
  ASSERT_TRUE(usesDocumentFonts->isChecked());
  const auto revision = document->formRevision();
  const auto generation = document->generation();
  QTest::mouseClick(usesDocumentFonts, Qt::LeftButton);
  apptest::runPostedSteps();
  EXPECT_FALSE(document->formStyle().usesDocumentFonts);
  EXPECT_FALSE(usesDocumentFonts->isChecked());
  EXPECT_EQ(document->formRevision(), revision);
  EXPECT_EQ(document->generation(), generation);
  EXPECT_FALSE(document->isEdited());
  EXPECT_TRUE(document->fieldValues().empty());
}

TEST_F(FormTextControls, ApplyFontRedrawsTheFilledNamesWithTheStyleFont) {
  document->mergeFieldValues({{"Student 1", "Zoë"}});
  apptest::runPostedSteps();
  ASSERT_TRUE(document->formStyle().usesDocumentFonts);
  ASSERT_TRUE(apply->isEnabled());
  // Read after the merge's posted steps have run, so that a later rise belongs to the click and
  // not to filling the name.
  const auto revision = document->formRevision();
  QTest::mouseClick(apply, Qt::LeftButton);
  apptest::runPostedSteps();
  // Applying the font also turns off the PDF's own fonts, and the check box follows the style
  // without being clicked.
  EXPECT_FALSE(document->formStyle().usesDocumentFonts);
  EXPECT_FALSE(usesDocumentFonts->isChecked());
  EXPECT_GT(document->formRevision(), revision);  // the names' pages were rewritten
  EXPECT_EQ(apptest::listedValue(*sidebar->fieldList(), "Student 1"), "Zoë");
}

// The file may be neither filled nor annotated, so the filled names cannot be redrawn. The style
// itself can still be chosen: slider, check box, font and colour stay enabled, and the first two
// are shown to reach the document's style.
TEST(InspectorSidebar, WithoutFormEntryOnlyApplyIsDisabled) {
  const core::Bytes restricted = apptest::encryptedWithQpdf(
      apptest::formWithFields(apptest::classListFields(), apptest::kClassListPages), "", {"--form=n", "--annotate=n"});
  if (restricted.empty()) GTEST_SKIP() << "qpdf missing";
  auto document = apptest::openDocument(restricted);
  app::InspectorSidebar sidebar(document.get());
  sidebar.show();
  for (QPushButton* button : sidebar.findChildren<QPushButton*>()) {
    if (button->text() != "Apply font to filled names") continue;
    EXPECT_FALSE(button->isEnabled());
  }
  auto* slider = sidebar.findChild<QSlider*>();
  ASSERT_TRUE(slider->isEnabled());
  // 1400 hundredths, stored as 14 points.
  slider->setValue(1400);
  EXPECT_EQ(document->formStyle().fontSize, 14);
  for (QCheckBox* box : sidebar.findChildren<QCheckBox*>()) {
    if (box->text() != "Use PDF fonts") continue;
    EXPECT_TRUE(box->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(document->formStyle().usesDocumentFonts);
  }
  EXPECT_TRUE(sidebar.findChild<QComboBox*>()->isEnabled());
  EXPECT_TRUE(sidebar.findChild<QToolButton*>()->isEnabled());
}

TEST(InspectorSidebar, OutlivesItsDocument) {
  auto document = apptest::openDocument(apptest::formWithFields(apptest::classListFields(), apptest::kClassListPages));
  app::InspectorSidebar sidebar(document.get());
  sidebar.show();
  apptest::runPostedSteps();
  // Destroys the document while the sidebar is still alive. The calls that follow go through
  // refreshing, loading, filling and a style change, each of which would normally reach for the
  // document; they pass by returning normally.
  document.reset();
  sidebar.refresh();
  sidebar.fieldList()->loadFields();
  sidebar.fieldList()->fillForm(0);
  sidebar.findChild<QSlider*>()->setValue(900);
  EXPECT_FALSE(sidebar.fieldList()->fields().empty());  // what it showed last
}

}  // namespace
