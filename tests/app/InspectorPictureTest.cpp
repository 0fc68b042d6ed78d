// The inspector as drawn: a form from the corpus, the class-names section of a filled class list, and a
// locked file's permissions. The pictures are left in the build's test folder (inspector-*.png) to be
// looked at; the test checks what can be told from pixels: ticks are green, crosses are not.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "InspectorForms.h"
#include "InspectorTestSupport.h"
#include "app/InspectorFactSections.h"
#include "app/InspectorFieldList.h"
#include "app/InspectorSidebar.h"
#include "document/PDFFileDocument.h"
#include "support/TestSupport.h"

namespace {

// Grabs parts of the inspector as images, saves them as PNG files and counts green pixels where
// colour can tell right from wrong. Posted steps run before the grab, so updates still queued
// after opening or typing are in the picture; a failed save fails the test but does not stop it.
// The tests declare the document before the sidebar, which holds a plain pointer to it and so has
// to be destroyed first.
QImage picture(QWidget* widget, const std::string& name) {
  apptest::runPostedSteps();
  const QImage image = widget->grab().toImage();
  const std::string path = std::string(RAVAVIDIR_TEST_TMP) + "/inspector-" + name + ".png";
  EXPECT_TRUE(image.save(QString::fromStdString(path)));
  return image;
}

int greenPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Red and blue need upper limits as well, since white and light grey are also high in green.
      // A pixel of 40, 180, 90 counts; 255, 255, 255 does not.
      if (c.green() > 150 && c.red() < 120 && c.blue() < 140) ++count;
    }
  return count;
}

TEST(InspectorPicture, PermissionsOfALockedAndAnOpenFile) {
  const core::Bytes form = apptest::formWithFields(apptest::classListFields(), apptest::kClassListPages);
  const core::Bytes locked = apptest::encryptedWithQpdf(form, "hasło");
  if (locked.empty()) GTEST_SKIP() << "qpdf missing";
  // Indexed by the bool of the loop: 0 for the locked pass, 1 for the unlocked one.
  int green[2] = {};
  for (const bool unlock : {false, true}) {
    auto document = apptest::openDocument(locked);
    if (unlock) {
      // Unlocked before the sidebar is built, so the section is drawn from the open state. Each
      // pass opens its own document, which keeps the first one locked.
      ASSERT_TRUE(document->unlock("hasło"));
    }
    app::InspectorSidebar sidebar(document.get());
    sidebar.resize(300, 700);
    sidebar.show();
    auto* permissions = sidebar.findChild<app::PermissionsSection*>();
    ASSERT_NE(permissions, nullptr);
    green[unlock] = greenPixels(picture(permissions, unlock ? "permissions-unlocked" : "permissions-locked"));
  }
  // Exactly zero, so a single green pixel anywhere in the locked section fails.
  EXPECT_EQ(green[0], 0);
  EXPECT_GT(green[1], 5 * 20);  // five filled marks
}

TEST(InspectorPicture, ClassNamesOfAFilledClassList) {
  auto document = apptest::openDocument(apptest::formWithFields(apptest::classListWithOtherFields(),
                                                                apptest::kClassListWithOthersPages, "Klasa 3b"));
  app::InspectorSidebar sidebar(document.get());
  sidebar.resize(320, 1800);
  sidebar.show();
  apptest::runPostedSteps();
  const std::pair<const char*, const char*> names[] = {
      {"Student 1", "Zoë"}, {"Student 2", "Łucja Wiśniewska"}, {"Student 3", "Ann"}, {"Student 4", "Ελένη"}};
  for (const auto& [field, name] : names) {
    auto* editor = apptest::editorOf<QLineEdit>(*sidebar.fieldList(), field);
    ASSERT_NE(editor, nullptr);
    editor->setText(QString::fromUtf8(name));
    // The text has to be in place before the signal, because setting it from code does not press
    // Return and the signal is what commits it.
    emit editor->returnPressed();
  }
  picture(sidebar.widget(), "class-names");
  // The second letter of "Ann", read from the list's values since letter boxes have no row.
  EXPECT_EQ(apptest::listedValue(*sidebar.fieldList(), "S3L2"), "n");
}

TEST(InspectorPicture, CorpusForm) {
  RAV_REQUIRE_CORPUS();
  auto document = apptest::openDocument(testsupport::readBytes(testsupport::corpusFile("gen-lo-form.pdf")));
  // Set before the sidebar exists, so its first display already takes the feature into account.
  document->setUnsupportedFeatures({document::UnsupportedPDFFeature::xfa});
  app::InspectorSidebar sidebar(document.get());
  sidebar.resize(320, 1500);
  sidebar.show();
  const QImage image = picture(sidebar.widget(), "gen-lo-form");
  // Asks for more than 100 green pixels over the whole inspector, wherever they lie.
  EXPECT_GT(greenPixels(image), 5 * 20);
  const QStringList texts = apptest::visibleTexts(sidebar.widget());
  for (const char* name : {"FullName", "PostCode", "Agree", "Colour", "Fruit", "AcroForm fields"})
    EXPECT_TRUE(texts.contains(name)) << name;
}

}  // namespace
