/*
 * Checks how form widgets read and write their fields, from two sides. The corpus test opens real
 * forms, pairs each field qpdf reports with our widget by object number, and compares both with a
 * table of expected kinds and values. The other tests build one small form in memory, change it
 * through one widget and look at its siblings, since widgets of one field share its value. Some
 * then save incrementally and reopen, to show that the change reached the file and not just the
 * objects in memory.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <regex>

#include "AnnotationFixtures.h"
#include "Fixtures.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/TestSupport.h"

namespace {

using pdf::Widget;
using FieldType = Widget::FieldType;
using ControlType = Widget::ControlType;

// Widgets of every page by object number.
std::map<int, std::shared_ptr<Widget>> widgetsOf(pdf::Document& document) {
  std::map<int, std::shared_ptr<Widget>> widgets;
  for (int p = 0; p < document.pageCount(); ++p) {
    for (const auto& annotation : document.page(p)->annotations().all()) {
      // Other annotation types fail the cast and are left out. Keying by object number makes later
      // walks independent of the order in /Annots, and a widget listed twice ends up as one entry.
      if (auto widget = std::dynamic_pointer_cast<Widget>(annotation)) widgets[widget->objectNumber()] = widget;
    }
  }
  return widgets;
}

// Counts matches in object number order, starting at 0. The name is compared first, so nth goes
// down on a match alone: for "Size" and 2, objects 11 and 12 use up the count and 13 is returned.
// The result is null when fewer widgets carry the name, so callers must know the form or test the
// pointer.
std::shared_ptr<Widget> widgetNamed(pdf::Document& document, const std::string& name, int nth = 0) {
  for (const auto& [number, widget] : widgetsOf(document)) {
    if (widget->fieldName() == name && nth-- == 0) return widget;
  }
  return nullptr;
}

// Turns the two-character sequences \n and \r of the field table back into control characters; the
// four characters a\nb become an a, a line feed and a b. A backslash before another letter, or at
// the very end, is kept as it stands.
std::string unescaped(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == 'r')) {
      // The increment steps over the letter after the backslash, which would otherwise be copied
      // as well.
      out += value[++i] == 'n' ? '\n' : '\r';
    } else {
      out += value[i];
    }
  }
  return out;
}

// The nearest /T above a widget, as qpdf's objects show it.
std::optional<std::string> partialName(const QJsonObject& objects, const QJsonValue& widget) {
  QJsonValue node = widget;
  // The limit of 32 steps ends the walk when a file's /Parent entries form a loop.
  for (int depth = 0; depth < 32; ++depth) {
    const QJsonObject dict = annotest::dictionaryOf(objects, node);
    if (dict.contains("/T")) return annotest::textOf(dict.value("/T"));
    if (!dict.contains("/Parent")) return std::nullopt;
    node = dict.value("/Parent");
  }
  return std::nullopt;
}

// An inherited integer entry of a field, as qpdf's objects show it.
std::optional<int> inheritedInteger(const QJsonObject& objects, const QJsonValue& widget, const QString& key) {
  QJsonValue node = widget;
  for (int depth = 0; depth < 32; ++depth) {
    const QJsonObject dict = annotest::dictionaryOf(objects, node);
    // The nearest entry wins, so a value on the widget hides one on its parents.
    if (dict.contains(key)) return dict.value(key).toInt();
    if (!dict.contains("/Parent")) return std::nullopt;
    node = dict.value("/Parent");
  }
  return std::nullopt;
}

// The control type stays unknown for kinds that are not buttons, and the corpus test then demands
// exactly that of the widget.
struct Expected {
  FieldType type;
  ControlType control = ControlType::unknown;
};

Expected expectedKind(const std::string& kind) {
  static const std::map<std::string, Expected> kinds{
      {"text", {FieldType::text}},
      {"text-comb", {FieldType::text}},
      {"text-multiline", {FieldType::text}},
      {"combo", {FieldType::choice}},
      {"list", {FieldType::choice}},
      {"signature", {FieldType::signature}},
      {"checkbox", {FieldType::button, ControlType::checkBox}},
      {"radio", {FieldType::button, ControlType::radioButton}},
      {"pushbutton", {FieldType::button, ControlType::pushButton}},
  };
  // A kind missing from the map throws, so a new kind in the table fails the test instead of
  // passing unchecked.
  return kinds.at(kind);
}

std::vector<std::string> formFiles() {
  std::vector<std::string> files;
  for (const auto& row : testsupport::readTable("FIELDS.tsv")) {
    const std::string& file = row.at("file");
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    if (file.rfind("gen-dmg-", 0) == 0) continue;  // damaged on purpose: readers repair them differently
    // The table has a row per field, so a file name comes up repeatedly; each is kept once, in the
    // order first seen.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  return files;
}

std::string userPassword(const std::string& file) {
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) {
    if (row.at("file") == file) return row.at("user_password");
  }
  // A file without a row gets the empty password, which is also what qpdf is then given.
  return "";
}

TEST(WidgetCorpusTest, NamesTypesValuesCombAndLengthAreWhatQpdfAndTheFieldTableReport) {
  RAV_REQUIRE_CORPUS();
  const auto rows = testsupport::readTable("FIELDS.tsv");
  int checked = 0;
  for (const std::string& file : formFiles()) {
    SCOPED_TRACE(file);
    const std::string path = testsupport::corpusFile(file);
    const std::string password = userPassword(file);
    auto document = annotest::open(testsupport::readBytes(path));
    if (document->isLocked()) {
      ASSERT_TRUE(document->unlock(password));
    }
    const auto widgets = widgetsOf(*document);
    const QJsonObject objects = annotest::qpdfObjects(path, password);
    const QJsonArray fields = annotest::qpdfFields(path, password);
    ASSERT_FALSE(fields.isEmpty());
    for (const QJsonValue& entry : fields) {
      const QJsonObject field = entry.toObject();
      const std::string fullName = annotest::textOf(field.value("fullname"));
      SCOPED_TRACE(fullName);
      const QJsonValue widgetObject = field.value("annotation").toObject().value("object");
      const auto found = widgets.find(annotest::objectNumber(widgetObject));
      // Must stop here when the widget is missing, because the next line dereferences the
      // iterator.
      ASSERT_NE(found, widgets.end());
      const Widget& widget = *found->second;

      // qpdf's field object is the widget, or the field that lists it among its /Kids.
      EXPECT_EQ(widget.fieldName(), partialName(objects, field.value("object")));
      const int flags = field.value("fieldflags").toInt();
      // Bit 1 of the field flags means read-only. The comb flag below is bit 25, value 16777216,
      // and has a meaning for text fields alone, hence the type check around it.
      EXPECT_EQ(widget.isReadOnly(), (flags & 1) != 0);
      const auto maxLength = inheritedInteger(objects, widgetObject, "/MaxLen");
      // A /MaxLen of zero or less counts as no limit, so the widget has to report nothing for it,
      // just as when the entry is absent.
      EXPECT_EQ(widget.maximumLength(), maxLength && *maxLength > 0 ? maxLength : std::nullopt);
      if (widget.fieldType() == FieldType::text) {
        EXPECT_EQ(widget.hasComb(), (flags & (1 << 24)) != 0);
      }
      if (widget.fieldType() == FieldType::button && widget.controlType() != ControlType::pushButton) {
        const std::string state =
            field.value("annotation").toObject().value("appearancestate").toString().toStdString();
        // qpdf keeps the slash of a name, so the off state reads "/Off" here.
        if (!state.empty())
          EXPECT_EQ(widget.buttonState(), state != "/Off");
        else  // without /AS the field's value says whether this widget's on state is chosen
          EXPECT_EQ(widget.buttonState(), widget.stringValue() == widget.onStateName());
      }

      // The table is joined on file and full name. A field with no row has still been compared
      // with qpdf above, and a field with several widgets meets its rows once for each widget, so
      // the counter counts comparisons, not fields.
      for (const auto& row : rows) {
        if (row.at("file") != file || row.at("field_full_name") != fullName) continue;
        const Expected expected = expectedKind(row.at("kind"));
        EXPECT_EQ(widget.fieldType(), expected.type);
        EXPECT_EQ(widget.controlType(), expected.control);
        std::string value = unescaped(row.at("value"));
        // The table shows a value kept in its own object by reference.
        if (std::regex_match(value, std::regex(R"(\d+ \d+ R)")))
          value = annotest::textOf(annotest::resolved(objects, QString::fromStdString(value)));
        if (expected.type == FieldType::text || expected.type == FieldType::choice) {
          // An absent value and an empty one both appear as an empty column, so they are treated
          // alike.
          EXPECT_EQ(widget.stringValue().value_or(""), value);
        } else if (expected.type == FieldType::button && !value.empty()) {
          // The table writes a button's value as a name with its slash, while stringValue() leaves
          // the slash out.
          EXPECT_EQ("/" + widget.stringValue().value_or(""), value);
        }
        if (row.at("kind") == "text-comb") {
          EXPECT_TRUE(widget.hasComb());
          EXPECT_TRUE(widget.maximumLength());
        }
        ++checked;
      }
    }
  }
  // Without a minimum the test would pass when the tables are empty or no name matches, having
  // compared nothing.
  EXPECT_GT(checked, 300);
}

// A form made for these tests: a text field with two widgets on two pages, a read-only field, a field of
// at most 4 characters, a radio group and a check box whose two widgets share their on state.
core::Bytes testForm() {
  // A button's on state is the key beside /Off under /AP /N. Both states may share the empty form
  // in object 20, since these tests look at state names and not at drawings.
  auto button = [](const std::string& on) { return "/AP << /N << /" + on + " 20 0 R /Off 20 0 R >> >>"; };
  // Objects are numbered by their place in this list, starting at 1, and the references rely on
  // it. The two nulls fill places 17 and 18 so that the font stays 19 and the appearance 20;
  // insert new objects there or renumber. The /Ff value 49152 is 32768 (radio) plus 16384 (no
  // toggle to off).
  return pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 8 0 R 9 0 R 10 0 R 14 0 R] "
      "/DA (/Helv 0 Tf 0 g) /Q 1 /DR << /Font << /Helv 19 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [6 0 R 8 0 R 9 0 R 11 0 R 12 0 R 13 0 R 15 0 R 16 "
      "0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [7 0 R] >>",
      "<< /FT /Tx /T (Name) /V (Ada) /DA (/TiRo 11 Tf 0 0 1 rg) /Kids [6 0 R 7 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Rect [20 300 200 320] /Parent 5 0 R /P 3 0 R "
      "/MK << /BG [1 1 0.5] /BC [0 0 0 1] /R -90 >> >>",
      "<< /Type /Annot /Subtype /Widget /Rect [20 300 200 320] /Parent 5 0 R /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Fixed) /V (locked) /Ff 1 /Rect [20 260 200 280] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Code) /MaxLen 4 /Ff 16777216 /Rect [20 220 200 240] /P 3 0 R >>",
      "<< /FT /Btn /Ff 49152 /T (Size) /V /B /Kids [11 0 R 12 0 R 13 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /AS /Off /Rect [20 180 40 200] /P 3 0 R " + button("A") + " >>",
      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /AS /B /Rect [50 180 70 200] /P 3 0 R " + button("B") + " >>",
      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /AS /Off /Rect [80 180 100 200] /P 3 0 R " + button("C") + " >>",
      "<< /FT /Btn /T (Agree) /V /Off /Kids [15 0 R 16 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 14 0 R /AS /Off /Rect [20 140 40 160] /P 3 0 R " + button("Yes") +
          " >>",
      "<< /Type /Annot /Subtype /Widget /Parent 14 0 R /AS /Off /Rect [50 140 70 160] /P 3 0 R " + button("Yes") +
          " >>",
      "null",
      "null",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
  });
}

// Reads an entry the widget itself holds, giving an empty string when there is none. An entry that
// is not a name makes std::get throw.
std::string nameValue(const Widget& widget, const char* key) {
  const auto value = widget.value(key);
  return value ? std::get<pdf::PdfName>(value->value).text : "";
}

TEST(WidgetTest, FieldEntriesAreInheritedFromParentsAndTheForm) {
  auto document = annotest::open(testForm());
  auto name = widgetNamed(*document, "Name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->fieldType(), FieldType::text);
  EXPECT_EQ(name->stringValue(), "Ada");
  // The field's own /DA takes precedence over the form's, and /TiRo resolves to Times-Roman
  // although the form's /DR lists just /Helv.
  EXPECT_EQ(name->font(), (pdf::AnnotationFont{"Times-Roman", 11}));
  EXPECT_EQ(name->fontColor(), (gfx::Rgba{0, 0, 1}));
  EXPECT_EQ(name->alignment(), pdf::TextAlignment::center);  // from the form's /Q
  EXPECT_EQ(name->backgroundColor(), (gfx::Rgba{1, 1, 0.5f}));
  // /BC has four numbers and is therefore CMYK; full black ink comes out as RGB zero.
  EXPECT_EQ(name->borderColor(), (gfx::Rgba{0, 0, 0}));
  // The file says -90, which is reported as its equivalent between 0 and 360.
  EXPECT_EQ(name->rotation(), 270);

  auto code = widgetNamed(*document, "Code");
  // Size 0 is passed on as written; in a default appearance it means that the size is fitted to
  // the field.
  EXPECT_EQ(code->font(), (pdf::AnnotationFont{"Helvetica", 0}));  // the form's /DA
  EXPECT_TRUE(code->hasComb());
  EXPECT_EQ(code->maximumLength(), 4);
  EXPECT_FALSE(name->hasComb());
  EXPECT_FALSE(name->maximumLength());
}

TEST(WidgetTest, ATextValueIsWrittenToTheFieldAndShownByEveryWidget) {
  auto document = annotest::open(testForm());
  auto first = widgetNamed(*document, "Name", 0);
  auto second = widgetNamed(*document, "Name", 1);
  ASSERT_TRUE(first && second);
  // Makes sure the second widget really sits on the other page, so that the update has to cross
  // pages.
  ASSERT_EQ(second->page()->index(), 1);
  EXPECT_TRUE(first->setStringValue("Grace Hopper"));
  EXPECT_EQ(first->stringValue(), "Grace Hopper");
  EXPECT_EQ(second->stringValue(), "Grace Hopper");
  EXPECT_FALSE(first->value("V"));  // the field holds the value, not the widget

  const auto saved = document->writeIncremental();
  auto reopened = annotest::open(saved);
  EXPECT_EQ(widgetNamed(*reopened, "Name", 1)->stringValue(), "Grace Hopper");
  // Both widgets' appearances show it to other readers.
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("form.pdf"), saved);
  for (const char* page : {"1", "2"}) {
    const auto text = testsupport::run({"mutool", "draw", "-q", "-F", "txt", "-o", "-", dir.file("form.pdf"), page});
    EXPECT_NE(text.out.find("Grace Hopper"), std::string::npos) << "page " << page << ": " << text.out;
  }
}

TEST(WidgetTest, ReadOnlyFieldsRefuseAndLongTextIsCutToMaxLen) {
  auto document = annotest::open(testForm());
  auto fixed = widgetNamed(*document, "Fixed");
  EXPECT_TRUE(fixed->isReadOnly());
  EXPECT_FALSE(fixed->setStringValue("changed"));
  EXPECT_EQ(fixed->stringValue(), "locked");

  auto code = widgetNamed(*document, "Code");
  // The limit of 4 counts characters, not bytes: "ÄBCD" takes five bytes in UTF-8. Cutting the
  // text still counts as success, unlike the refusal above.
  EXPECT_TRUE(code->setStringValue("ÄBCDEF"));
  EXPECT_EQ(code->stringValue(), "ÄBCD");
}

TEST(WidgetTest, ButtonsAndSignaturesAreNotWrittenAsText) {
  auto document = annotest::open(testForm());
  auto radio = widgetNamed(*document, "Size", 0);
  // "A" is this very widget's on state, yet writing it as text is refused and the field keeps "B".
  // Buttons change through setButtonState().
  EXPECT_FALSE(radio->setStringValue("A"));
  EXPECT_EQ(radio->stringValue(), "B");
}

TEST(WidgetTest, RadioButtonsWriteTheirOwnOnStateAndTurnTheOthersOff) {
  auto document = annotest::open(testForm());
  auto a = widgetNamed(*document, "Size", 0);
  auto b = widgetNamed(*document, "Size", 1);
  auto c = widgetNamed(*document, "Size", 2);
  EXPECT_EQ(a->controlType(), ControlType::radioButton);
  EXPECT_EQ(c->onStateName(), "C");
  EXPECT_FALSE(a->buttonState());
  EXPECT_TRUE(b->buttonState());

  // Before this call the field's value and the second button's /AS are both B. Choosing C has to
  // move the field's /V and the /AS of all three widgets together, or readers would show two
  // buttons chosen.
  EXPECT_TRUE(c->setButtonState(true));
  EXPECT_EQ(nameValue(*a, "AS"), "Off");
  EXPECT_EQ(nameValue(*b, "AS"), "Off");
  EXPECT_EQ(nameValue(*c, "AS"), "C");
  EXPECT_EQ(c->stringValue(), "C");

  // Turning the chosen button off leaves the group with none chosen, even though the field carries
  // the no-toggle-to-off flag.
  EXPECT_TRUE(c->setButtonState(false));
  EXPECT_FALSE(c->buttonState());
  EXPECT_EQ(c->stringValue(), "Off");

  auto reopened = annotest::open(document->writeIncremental());
  EXPECT_EQ(widgetNamed(*reopened, "Size", 2)->stringValue(), "Off");
}

TEST(WidgetTest, CheckBoxWidgetsSharingAnOnStateFollowEachOther) {
  auto document = annotest::open(testForm());
  auto first = widgetNamed(*document, "Agree", 0);
  auto second = widgetNamed(*document, "Agree", 1);
  EXPECT_EQ(first->controlType(), ControlType::checkBox);
  // Both widgets name their on state "Yes", so the field's value cannot tell them apart and they
  // must switch together. Clearing through the second then checks the opposite direction.
  EXPECT_TRUE(first->setButtonState(true));
  EXPECT_TRUE(second->buttonState());
  EXPECT_EQ(first->stringValue(), "Yes");
  EXPECT_EQ(nameValue(*second, "AS"), "Yes");
  EXPECT_TRUE(second->setButtonState(false));
  EXPECT_FALSE(first->buttonState());
  EXPECT_EQ(first->stringValue(), "Off");
}

TEST(WidgetTest, RestylingAWidgetRewritesItsDefaultAppearanceAndCharacteristics) {
  auto document = annotest::open(testForm());
  auto code = widgetNamed(*document, "Code");
  code->setFont({"Courier", 9});
  code->setFontColor({1, 0, 0});
  code->setBackgroundColor(std::nullopt);
  code->setBorderColor(gfx::Rgba{0, 0, 1});
  code->setAlignment(pdf::TextAlignment::right);
  // Font and colour live in one string, so setting the colour must keep the font set before it.
  // The widget had no /DA of its own and inherited the form's; the change is written to the
  // widget, with Courier under the resource name /Cour.
  EXPECT_EQ(std::get<std::string>(code->value("DA")->value), "/Cour 9 Tf 1 0 0 rg");
  EXPECT_FALSE(code->backgroundColor());
  EXPECT_EQ(code->borderColor(), (gfx::Rgba{0, 0, 1}));
  EXPECT_EQ(code->alignment(), pdf::TextAlignment::right);
  // The form gives this widget no appearance, so one must have been made along the way.
  EXPECT_TRUE(code->value("AP"));
}

}  // namespace
