// The export sheet as the user fills it in: which options "Export…" hands on, when it cannot be pressed, and
// that Cancel, Escape and a disabled Return hand on nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

#include "PagesTestSupport.h"
#include "support/QtTestChecks.h"
#include "app/ExportSheet.h"
#include "app/PagesMenu.h"

namespace {

using document::PDFWriting::Options;
using document::PDFWriting::WriteOption;

// Types the text key by key, letters outside ASCII too.
void type(QWidget* field, const QString& text) {
  // One click is sent per QChar, with the character carried as the event's text under an unknown
  // key code. QTest::keyClicks narrows to Latin-1 first, so a letter such as "ż" would never reach
  // the field.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Records what the sheet hands on: `exported` keeps the latest options, while `calls` tells no
// export from one or from several. Both are declared before `sheet`, so they exist before the
// callback can run and outlive the sheet on destruction. The callback holds `this`, so an object
// must stay where it was built.
struct ShownSheet {
  std::optional<Options> exported;
  int calls = 0;
  app::ExportSheet sheet{[this](const Options& options) {
    exported = options;
    ++calls;
  }};
  ShownSheet() {
    // Shown before any input, because the tests check visibility and send real clicks and keys.
    // The result of the wait is dropped, so a slow window system does not fail a test at this
    // point.
    sheet.show();
    (void)QTest::qWaitForWindowExposed(&sheet);
  }
  // Meant for one call on a fresh sheet: `flatten` and `ocr` are clicked only when true, so a
  // second call with the same values would switch them off again. `protect` is the state wanted at
  // the end. With `protect` false the box is clicked on, the passwords are typed, and it is
  // clicked off again.
  void fill(bool flatten, bool ocr, bool protect, const QString& user, const QString& owner) {
    // Typed while protection is on, so the fields show; then the box is set as the case says.
    if (!sheet.protectBox()->isChecked()) QTest::mouseClick(sheet.protectBox(), Qt::LeftButton, {}, QPoint(6, 6));
    type(sheet.userPasswordField(), user);
    type(sheet.ownerPasswordField(), owner);
    if (!protect) QTest::mouseClick(sheet.protectBox(), Qt::LeftButton, {}, QPoint(6, 6));
    // The point (6, 6) lies near the corner where the tick is drawn. A click at the default centre
    // can miss when the box is stretched wider than its label.
    if (flatten) QTest::mouseClick(sheet.flattenBox(), Qt::LeftButton, {}, QPoint(6, 6));
    if (ocr) QTest::mouseClick(sheet.ocrBox(), Qt::LeftButton, {}, QPoint(6, 6));
  }
};

// Each row is one set of choices with the options it should give. The order inside `Options` is
// flatten, OCR, user password, owner password; an empty owner password takes the user's, but an
// empty user password stays empty.
TEST(ExportSheet, ExportHandsOnTheOptionsTheChoicesStandFor) {
  struct Case {
    const char* what;
    bool flatten, ocr, protect;
    QString user, owner;
    std::optional<Options> expected;  // none: "Export…" stays disabled
  };
  // These two lengths sit on either side of the limit: 127 is accepted and 128 is refused.
  const QString longest(127, QLatin1Char('x'));
  const QString tooLong(128, QLatin1Char('x'));
  // The limit counts UTF-8 bytes, not characters. "ü" (0xfc) takes two, so 63 of them and an "x"
  // make 63 × 2 + 1 = 127 bytes and pass, while 64 make 128 and are refused though they are only
  // 64 characters. Letters outside Latin-1, such as "€" or "ż", are refused at any length, in the
  // owner password too.
  const Case cases[] = {
      {"nothing chosen", false, false, false, "", "", Options{}},
      {"protection off ignores typed passwords", false, false, false, "tajne", "szef", Options{}},
      {"user password only: owner is the same", false, false, true, "tajne", "", Options{false, false, "tajne", "tajne"}},
      {"owner password only: opens without one", false, false, true, "", "szef", Options{false, false, "", "szef"}},
      {"both passwords", false, false, true, "tajne", "szef", Options{false, false, "tajne", "szef"}},
      {"flatten only", true, false, false, "", "", Options{true, false, "", ""}},
      {"ocr and flatten", true, true, false, "", "", Options{true, true, "", ""}},
      {"Latin-1 letters", false, false, true, "Müller", "", Options{false, false, "Müller", "Müller"}},
      {"127 bytes of Latin-1 letters", false, false, true, QString(63, QChar(0xfc)) + "x", "",
       Options{false, false, (QString(63, QChar(0xfc)) + "x").toStdString(), (QString(63, QChar(0xfc)) + "x").toStdString()}},
      {"128 bytes of Latin-1 letters", false, false, true, QString(64, QChar(0xfc)), "", std::nullopt},
      {"127 characters", false, false, true, longest, "", Options{false, false, longest.toStdString(), longest.toStdString()}},
      {"both empty", false, false, true, "", "", std::nullopt},
      {"128 characters", false, false, true, tooLong, "", std::nullopt},
      {"a euro sign", false, false, true, "5€", "", std::nullopt},
      {"Polish letters in the owner password", false, false, true, "tajne", "Zażółć", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sheet for each row, since `fill` toggles boxes and the call count must start at zero.
    ShownSheet shown;
    shown.fill(c.flatten, c.ocr, c.protect, c.user, c.owner);
    EXPECT_EQ(shown.sheet.exportButton()->isEnabled(), c.expected.has_value());
    // A password that cannot be written says why.
    const bool refused = !c.expected && !(c.user.isEmpty() && c.owner.isEmpty());
    // Protection on with both fields empty also disables the button, but that is unfinished input
    // and not a bad password, so no tooltip is expected there.
    EXPECT_EQ(shown.sheet.exportButton()->toolTip().isEmpty(), !refused);
    // Return goes to the sheet and not to the button, so it also tests that the default button
    // answers it, and that a disabled one leaves the sheet open with nothing handed on.
    QTest::keyClick(&shown.sheet, Qt::Key_Return);
    if (!c.expected) {
      EXPECT_EQ(shown.calls, 0);
      EXPECT_TRUE(shown.sheet.isVisible());
      continue;
    }
    EXPECT_EQ(shown.calls, 1);
    EXPECT_FALSE(shown.sheet.isVisible());
    ASSERT_TRUE(shown.exported);
    EXPECT_EQ(*shown.exported, *c.expected);
  }
}

// Follows the choice one step further, into the options for the PDF writer. Exactly one entry
// means the empty passwords add no keys of their own.
TEST(ExportSheet, FlattenAloneGivesOnlyTheBurnInWriteOption) {
  ShownSheet shown;
  shown.fill(true, false, false, "", "");
  QTest::mouseClick(shown.sheet.exportButton(), Qt::LeftButton);
  ASSERT_TRUE(shown.exported);
  const auto options = document::PDFWriting::writeOptions(*shown.exported);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options.begin()->first, WriteOption::burnInAnnotations);
}

TEST(ExportSheet, PasswordFieldsHideWithProtectionOffAndKeepTheirText) {
  ShownSheet shown;
  EXPECT_FALSE(shown.sheet.userPasswordField()->isVisible());
  EXPECT_TRUE(shown.sheet.exportButton()->isDefault());
  shown.fill(false, false, false, "tajne", "szef");
  EXPECT_FALSE(shown.sheet.userPasswordField()->isVisible());
  EXPECT_FALSE(shown.sheet.ownerPasswordField()->isVisible());
  // `fill` has already switched protection on and off, so this click switches it on again and
  // brings back fields whose text was typed before they were hidden.
  QTest::mouseClick(shown.sheet.protectBox(), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_TRUE(shown.sheet.userPasswordField()->isVisible());
  EXPECT_EQ(shown.sheet.userPasswordField()->text(), "tajne");
  EXPECT_EQ(shown.sheet.ownerPasswordField()->text(), "szef");
  EXPECT_EQ(shown.sheet.userPasswordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(shown.sheet.width(), 460);
}

TEST(ExportSheet, CancelAndEscapeNeverExport) {
  for (const bool escape : {false, true}) {
    ShownSheet shown;
    // The choices are valid, so "Export…" could be pressed. Zero calls therefore come from the way
    // the sheet was left and not from a disabled button.
    shown.fill(true, true, true, "tajne", "");
    if (escape)
      QTest::keyClick(&shown.sheet, Qt::Key_Escape);
    else
      QTest::mouseClick(shown.sheet.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(shown.sheet.isVisible());
    EXPECT_EQ(shown.calls, 0);
  }
}

TEST(ExportSheet, CtrlShiftEOpensAFreshSheetOnTheWindow) {
  apptest::PagesWindow w(apptest::pagesPdf(2));
  ASSERT_NE(w.window, nullptr);
  auto* pages = w.window->findChild<app::PagesMenu*>();
  ASSERT_NE(pages, nullptr);
  // The first round leaves protection on and an "x" typed before cancelling. A sheet reused with
  // its old state would fail the checks at the start of the second round.
  for (int showing = 0; showing < 2; ++showing) {
    apptest::activate(w.window);
    QTest::keySequence(w.window, QKeySequence("Ctrl+Shift+E"));
    QTRY_VERIFY(pages->exportSheet() && pages->exportSheet()->isVisible());
    app::ExportSheet* sheet = pages->exportSheet();
    EXPECT_EQ(sheet->parentWidget(), w.window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Each showing starts with nothing chosen.
    EXPECT_FALSE(sheet->protectBox()->isChecked());
    EXPECT_TRUE(sheet->userPasswordField()->text().isEmpty());
    QTest::mouseClick(sheet->protectBox(), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::keyClicks(sheet->userPasswordField(), "x");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // Polled, as the sheet may go only on a later turn of the event loop. The next round needs it
    // gone, or it could find the old sheet.
    QTRY_VERIFY(!pages->exportSheet());
    EXPECT_FALSE(w.window->showExport());
  }
  // Cancelling must end the matter before a place to save is proposed.
  EXPECT_TRUE(w.application.prompts.proposedPaths.isEmpty());
}

}  // namespace
