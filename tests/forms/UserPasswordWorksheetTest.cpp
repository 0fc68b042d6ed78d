// A worksheet whose names are in its widgets' own appearances, saved with a user password: unlocked, it
// shows exactly what the same worksheet without a password shows. The replayed names are read from copies
// of the opened bytes, which must be decrypted with the key that unlocked the document.

#include <gtest/gtest.h>

#include <filesystem>

#include "ClassWorksheet.h"
#include "FixturePdf.h"
#include "PrivateFontFolder.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/ReplayPlacements.h"
#include "forms/VisibleFieldValues.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/pdf/Widget.h"

namespace forms {
namespace {

// The worksheet with every student's name written into the file, appearances and all.
core::Bytes filledWorksheet() {
  const auto document = formstest::openDocument(formstest::classWorksheet(1, {}, formstest::WorksheetFields::studentsOnly));
  const FormIndex index = buildFormIndex(*document);
  const FieldValues values = formstest::classListValues(1);
  for (const auto& [name, widgets] : index.widgetsByName) {
    const auto value = values.find(name);
    if (value == values.end()) continue;
    for (const auto& widget : widgets) widget->setStringValue(value->second.toStdString());
  }
  return document->write();
}

struct Shown {
  QImage image;
  int replayed = 0;  // widgets whose own appearance shows their value
};

// The first page as a page view shows it: the file's appearances, and an overlay of our own over each
// filled widget whose appearance does not show its value.
Shown shownUnlocked(const core::Bytes& bytes, const std::string& password) {
  Shown shown;
  const auto document = formstest::openDocument(bytes);
  if (!password.empty()) {
    EXPECT_TRUE(document->unlock(password));
  }
  DocumentFont::registerEmbeddedFonts(*document);
  const FormIndex index = buildFormIndex(*document);
  AppearanceReplay::prepare(*document, bytes);
  for (const auto& [name, widgets] : index.widgetsByName)
    for (const auto& widget : widgets) shown.replayed += AppearanceReplay::placement(*widget) ? 1 : 0;
  applyVisibleFieldValues(formstest::classListValues(1), std::nullopt, document.get(), index.widgetsByName,
                          FormTextStyle{});
  gfx::Pixmap pixmap = gfx::Pixmap::opaque(1224, 1584);
  gfx::Context context = gfx::Context::forPixmap(pixmap, 2);
  {
    DocumentFont::FontDocumentScope scope(document->stableID());
    pdf::drawPage(context, *document->page(0));
  }
  context.finish();
  shown.image = pixmap.image();
  AppearanceReplay::forgetDocument(document->stableID());
  return shown;
}

TEST(UserPasswordWorksheet, UnlockedShowsEveryNameAsTheWorksheetWithoutAPassword) {
  formstest::PrivateFontFolder folder;
  const core::Bytes plain = filledWorksheet();
  pdf::WriteOptions withPassword;
  withPassword.userPassword = "Hasło-ucznia";
  const core::Bytes locked = formstest::openDocument(plain)->write(withPassword);
  ASSERT_TRUE(formstest::openDocument(locked)->isLocked());

  const Shown expected = shownUnlocked(plain, "");
  const Shown unlocked = shownUnlocked(locked, withPassword.userPassword);
  EXPECT_GT(expected.replayed, formstest::kStudentsPerPage / 2);
  EXPECT_EQ(unlocked.replayed, expected.replayed);

  const auto here = std::filesystem::current_path();
  expected.image.save(QString::fromStdString((here / "worksheet-names-no-password.png").string()));
  unlocked.image.save(QString::fromStdString((here / "worksheet-names-user-password.png").string()));
  ASSERT_EQ(unlocked.image.size(), expected.image.size());
  int different = 0;
  for (int y = 0; y < expected.image.height(); ++y)
    for (int x = 0; x < expected.image.width(); ++x) different += unlocked.image.pixel(x, y) != expected.image.pixel(x, y);
  EXPECT_EQ(different, 0);
}

}  // namespace
}  // namespace forms
