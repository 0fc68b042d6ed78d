// The form index: names, kinds, values and slots of fields in field order, and writing values through it.

#include <gtest/gtest.h>

#include <algorithm>

#include "FormFixture.h"
#include "forms/FieldOrder.h"
#include "forms/FieldValueWriting.h"
#include "forms/FormIndex.h"
#include "forms/PdfObjects.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/TestSupport.h"

namespace forms {
namespace {

using formstest::FixturePdf;
using formstest::ref;

// The name lands inside a PDF literal string, so escapes in it are read by the PDF parser: a C++
// "\\n" here ends up as a line break in the field name. Extra entries are spliced into the
// dictionary unchanged.
std::string textWidget(const std::string& name, const std::string& rect, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [" + rect + "] " + extra + " >>";
}

// Each inner list is one page and each string one annotation object, in /Annots order. Failing to
// open throws, so callers can use the result without a null check.
std::shared_ptr<pdf::Document> open(FixturePdf& pdf, const std::vector<std::vector<std::string>>& pages,
                                    const std::string& acroForm = "") {
  std::vector<std::vector<int>> numbers;
  for (const auto& page : pages) {
    numbers.emplace_back();
    // An empty string only reserves an object number: the page lists it, but nothing is written
    // for it here.
    for (const std::string& a : page) numbers.back().push_back(a.empty() ? pdf.reserve() : pdf.add(a));
  }
  auto document = formstest::openDocument(formstest::formDocument(pdf, numbers, acroForm));
  if (!document) throw std::runtime_error("fixture does not open");
  return document;
}

std::vector<QString> itemNames(const FormIndex& index) {
  std::vector<QString> names;
  for (const auto& item : index.items) names.push_back(item.name);
  return names;
}

// Covers the three groups of the order. "Student" plus a whole number sorts by that number, so 2
// comes before 10 and -1 before 0. Letter boxes follow, also by number, with S1L2 before S1L10.
// Everything else sorts by name, including "Student 3a", whose ending is no number.
TEST(FieldOrder, StudentsThenLetterBoxesThenNames) {
  std::vector<FormFieldItem> items;
  for (const char* name : {"Zeta", "S1L10", "Student 10", "S1L2", "Alpha", "Student 2", "Student 05", "Student 5",
                           "Student -1", "Student 0", "Student 3a", "\xC3\x89mile", "E\xCC\x81mile2"}) {
    FormFieldItem item;
    item.name = item.id = QString::fromUtf8(name);
    items.push_back(item);
  }
  // A stable sort keeps input order between items that compare equal, so the expected list stays
  // well defined even if two names tie.
  std::stable_sort(items.begin(), items.end(), fieldOrder);
  std::vector<QString> names;
  for (const auto& item : items) names.push_back(item.name);
  // The last name starts with a plain E and a combining accent. Compared unit by unit it would
  // land between Alpha and Student 3a; it follows Zeta because it is ordered as the composed É.
  const std::vector<QString> expected = {"Student -1", "Student 0", "Student 2", "Student 05", "Student 5", "Student 10",
                                         "S1L2", "S1L10", "Alpha", "Student 3a", "Zeta", QString::fromUtf8("\xC3\x89mile"),
                                         QString::fromUtf8("E\xCC\x81mile2")};
  EXPECT_EQ(names, expected);
  // Canonically equivalent names are equal: neither comes first.
  EXPECT_FALSE(fieldNameOrder(QString::fromUtf8("\xC3\x89"), QString::fromUtf8("E\xCC\x81")));
  EXPECT_FALSE(fieldNameOrder(QString::fromUtf8("E\xCC\x81"), QString::fromUtf8("\xC3\x89")));
}

TEST(FormFieldItemKind, RawValues) {
  for (auto kind : {FormFieldItem::Kind::text, FormFieldItem::Kind::checkbox, FormFieldItem::Kind::radio,
                    FormFieldItem::Kind::choice, FormFieldItem::Kind::signature, FormFieldItem::Kind::unknown})
    EXPECT_EQ(kindFromRawValue(rawValue(kind)), kind);
  // Text that is no raw value gives an empty result and not Kind::unknown, which has a raw value
  // of its own and survives the round trip above.
  EXPECT_FALSE(kindFromRawValue("Text"));
  EXPECT_EQ(rawValue(FormFieldItem::Kind::checkbox), QStringLiteral("checkbox"));
}

// Unnamed widgets get a name from their one-based page and annotation positions. The third
// annotation of page one becomes "Field 1.3", counting the link and the note before it, and so
// joins the real field of that name. A name of only spaces counts as missing, which gives "Field
// 3.2", and surrounding white space is trimmed, so "  Name\n" joins "Name" on page three.
TEST(FormIndex, NamesPagesAndDefaults) {
  FixturePdf pdf;
  auto document = open(pdf,
                       {{"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",
                         "<< /Type /Annot /Subtype /Text /Rect [20 0 30 10] >>",
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [40 0 140 20] >>",
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Hidden) /NM (ravavidir.visible.Hidden) /Rect [0 40 100 60] >>",
                         textWidget("Field 1.3", "0 100 100 120", "/V (real)"),
                         textWidget("  Name\\n", "0 200 100 220", "/V (first) /Ff 1")},
                        {textWidget("Other", "0 0 100 20")},
                        {textWidget("Name", "0 300 100 320", "/V (second)"),
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T <FEFF00200020> /Rect [0 0 100 20] >>"}});
  const FormIndex index = buildFormIndex(*document);
  EXPECT_EQ(itemNames(index), (std::vector<QString>{"Field 1.3", "Field 3.2", "Name", "Other"}));
  ASSERT_EQ(index.widgetsByName.at("Field 1.3").size(), 2u);  // the real field and the unnamed widget
  ASSERT_EQ(index.widgetsByName.at("Name").size(), 2u);
  EXPECT_FALSE(index.widgetsByName.count("Hidden"));
  // Seven widgets are written and the one named Hidden is left out, so six slots remain. Widgets
  // sharing a name keep a slot each although they share one item.
  EXPECT_EQ(index.formSlots.size(), 6u);

  // The shared item takes its details from the first widget in page order: page 0, read-only and
  // "first", although the later widget on page three is writable and holds "second".
  const auto name = std::find_if(index.items.begin(), index.items.end(), [](const auto& i) { return i.name == "Name"; });
  EXPECT_EQ(name->id, QStringLiteral("Name"));
  EXPECT_EQ(name->pageIndex, 0);
  EXPECT_TRUE(name->readOnly);
  EXPECT_EQ(name->value, QStringLiteral("first"));
  EXPECT_EQ(name->kind, FormFieldItem::Kind::text);

  // Slots follow page order, then annotation order, under their indexed names.
  std::vector<std::pair<QString, int>> placed;
  for (const auto& slot : index.formSlots) placed.emplace_back(slot.name, slot.pageIndex);
  EXPECT_EQ(placed, (std::vector<std::pair<QString, int>>{
                       {"Field 1.3", 0}, {"Field 1.3", 0}, {"Name", 0}, {"Other", 1}, {"Name", 2}, {"Field 3.2", 2}}));
  // /Rect holds two corners while bounds hold origin and size: [40 0 140 20] becomes x 40, y 0,
  // width 100, height 20.
  EXPECT_EQ(index.formSlots[0].bounds, (gfx::Rect{40, 0, 100, 20}));

  // Page indexes are zero-based here, unlike in the generated names, and a name without widgets
  // adds no page.
  EXPECT_EQ(pagesForFieldNames({"Name", "Nobody"}, index.widgetsByName, *document), (std::set<int>{0, 2}));
  EXPECT_TRUE(pagesForFieldNames({"Nobody"}, index.widgetsByName, *document).empty());
  // The rebuild works from the widgets grouped by name, and its order is not compared: equal size
  // and membership are what this asks of it.
  const auto rebuilt = rebuildFormSlots(*document, index.widgetsByName);
  EXPECT_EQ(rebuilt.size(), index.formSlots.size());
  for (const auto& slot : rebuilt) EXPECT_NE(std::find(index.formSlots.begin(), index.formSlots.end(), slot), index.formSlots.end());
}

// One widget of each kind shows how type and flags map to a kind and a value. A push button (flag
// 65536) is reported as a checkbox with value "0", and a widget without /FT is unknown with an
// empty value.
TEST(FormIndex, KindsValuesAndSlots) {
  FixturePdf pdf;
  const int on = pdf.addStream("/Subtype /Form /BBox [0 0 10 10]", core::bytesOf("0 0 10 10 re f"));
  const std::string states = "/AP << /N << /Yes " + ref(on) + " /Off " + ref(on) + " >> >>";
  auto document = open(pdf, {{"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (Push) /Rect [0 0 50 20] >>",
                              "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Check) /V /Yes /AS /Yes /Rect [0 30 10 40] " + states + " >>",
                              "<< /Type /Annot /Subtype /Widget /FT /Ch /T (Pick) /Opt [(a) [(x) (b)]] /V (b) /Rect [0 50 90 70] >>",
                              "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sign) /Rect [0 80 90 100] >>",
                              "<< /Type /Annot /Subtype /Widget /T (Odd) /Rect [0 110 90 130] >>",
                              textWidget("Comb", "0 140 90 160", "/Ff 16777216 /MaxLen 1 /DA (/Helv 0 Tf 0 0 1 rg) /Q 1 "
                                                                 "/MK << /R 90 /BG [1] /BC [0 0 0 1] >>")}});
  const FormIndex index = buildFormIndex(*document);
  std::map<QString, FormFieldItem> items;
  // Keyed by name because index.items is in field order, not in the order the widgets are written
  // above.
  for (const auto& item : index.items) items[item.name] = item;
  EXPECT_EQ(items["Push"].kind, FormFieldItem::Kind::checkbox);
  EXPECT_EQ(items["Push"].value, QStringLiteral("0"));
  EXPECT_EQ(items["Check"].kind, FormFieldItem::Kind::checkbox);
  EXPECT_EQ(items["Check"].value, QStringLiteral("1"));
  EXPECT_EQ(items["Pick"].kind, FormFieldItem::Kind::choice);
  // An option written as a pair holds the export value first and the shown text second, so [(x)
  // (b)] contributes "b" and not "x".
  EXPECT_EQ(items["Pick"].choices, (std::vector<QString>{"a", "b"}));
  EXPECT_EQ(items["Pick"].value, QStringLiteral("b"));
  EXPECT_EQ(items["Sign"].kind, FormFieldItem::Kind::signature);
  EXPECT_EQ(items["Odd"].kind, FormFieldItem::Kind::unknown);
  EXPECT_EQ(items["Odd"].value, QString());

  // Comb is the last annotation of the only page, so its slot comes last.
  const FormSlot& comb = index.formSlots.back();
  EXPECT_FALSE(comb.comb);  // the comb flag needs a maximum length of 2 or more
  EXPECT_EQ(comb.maxLength, 1);
  // A size of 0 in the default appearance (/Helv 0 Tf) asks for automatic sizing.
  EXPECT_TRUE(comb.autoSize);
  EXPECT_TRUE(comb.alignmentCentered);
  EXPECT_EQ(comb.fieldAlignment, DocumentFont::Alignment::center);
  EXPECT_EQ(comb.fontName, QStringLiteral("Helvetica"));
  EXPECT_EQ(comb.colorBlue, 1);
  EXPECT_EQ(comb.rotation, 90);
  // The number of components selects the colour space. /BG [1] is one grey level, so green is 1 as
  // well; /BC [0 0 0 1] is CMYK black, which gives red 0.
  EXPECT_EQ(comb.backgroundGreen, 1);
  EXPECT_EQ(comb.borderRed, 0);
  EXPECT_EQ(index.formSlots.front().rotation, 0);
}

// A radio group of one widget per state (raw name bytes as the file writes them); the first one read-only
// when asked. /Opt gives the states' labels when given.
std::shared_ptr<pdf::Document> radioForm(FixturePdf& pdf, bool firstReadOnly,
                                         const std::vector<std::string>& states = {"S0", "S1", "S2"},
                                         const std::string& options = "") {
  const int look = pdf.addStream("/Subtype /Form /BBox [0 0 10 10]", core::bytesOf("0 0 10 10 re f"));
  // The group's number is reserved first because each widget points to it through /Parent, while
  // its /Kids can be written only after the widgets have numbers.
  const int field = pdf.reserve();
  std::string kids;
  std::vector<int> numbers;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::string x = std::to_string(20 * i);
    // The state name is spliced in right after a slash, so an empty string writes the empty PDF
    // name and #20 stands for a space. The widget's own /Ff overrides the one inherited from the
    // group: 49153 is the group's 49152 plus 1, the read-only bit. Each button lies 20 units right
    // of the last, so the third has /Rect [40 0 50 10].
    numbers.push_back(pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + ref(field) + " /AS /Off /Rect [" + x +
                              " 0 " + std::to_string(20 * i + 10) + " 10] /AP << /N << /Off " + ref(look) + " /" +
                              states[i] + " " + ref(look) + " >> >>" + (i == 0 && firstReadOnly ? " /Ff 49153" : "") +
                              " >>"));
    kids += ref(numbers.back()) + " ";
  }
  // 49152 is 32768, the radio flag, plus 16384, which stops a click from turning the chosen button
  // off.
  pdf.set(field, "<< /FT /Btn /Ff 49152 /T (Choice) /V /Off " + options + " /Kids [" + kids + "] >>");
  auto document = formstest::openDocument(formstest::formDocument(pdf, {numbers}, "/Fields [" + ref(field) + "]"));
  if (!document) throw std::runtime_error("fixture does not open");
  return document;
}

// The result follows the order of the widgets under that name, which the steps below line up with
// the order of the states.
std::vector<bool> states(const FormIndex& index, const QString& name) {
  std::vector<bool> on;
  for (const auto& widget : index.widgetsByName.at(name)) on.push_back(widget->buttonState());
  return on;
}

// A radio group's value is its chosen state: the index reads it, and writing it turns on exactly that
// button. "1" keeps the chosen one (the first writable one when none is), "0" turns all off, a state
// nobody has changes nothing, and states named "1", "0" or with the empty name are states like any other.
TEST(FieldValueWriting, RadioGroupsTakeTheStateTheirValueNames) {
  struct Step {
    const char* value;
    std::vector<bool> on;
    const char* indexed;  // the group's value as the index reads it afterwards
  };
  struct Case {
    const char* name;
    std::vector<std::string> states;
    bool firstReadOnly;
    std::vector<Step> steps;
  };
  // The steps of a case run in sequence on one document, so each starts from what the step before
  // left: the second "1" keeps /S2 only because "/S2" was just chosen. The leading slash separates
  // state names from commands, so "/0" picks the state named 0 while a bare "0" clears the group.
  // In the read-only case "/S0" names a locked button, and /S1 stays on.
  const std::vector<Case> cases = {
      {"named states", {"S0", "S1", "S2"}, false,
       {{"1", {true, false, false}, "/S0"},
        {"/S2", {false, false, true}, "/S2"},
        {"1", {false, false, true}, "/S2"},
        {"/Nobody", {false, false, true}, "/S2"},
        {"0", {false, false, false}, ""},
        {"/S1", {false, true, false}, "/S1"},
        {"/Off", {false, false, false}, ""}}},
      {"first read-only", {"S0", "S1", "S2"}, true, {{"1", {false, true, false}, "/S1"}, {"/S0", {false, true, false}, "/S1"}}},
      {"states named 1 and 0", {"0", "1", "2"}, false,
       {{"/1", {false, true, false}, "/1"}, {"1", {false, true, false}, "/1"}, {"/0", {true, false, false}, "/0"}}},
      {"the empty name and escapes", {"", "Gr#C3#BCn", "A#20B"}, false,
       {{"/", {true, false, false}, "/"}, {"/Gr\u00fcn", {false, true, false}, "/Gr\u00fcn"}, {"/A B", {false, false, true}, "/A B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixturePdf pdf;
    auto document = radioForm(pdf, c.firstReadOnly, c.states);
    FormIndex index = buildFormIndex(*document);
    ASSERT_EQ(index.items.size(), 1u);
    EXPECT_EQ(index.items[0].kind, FormFieldItem::Kind::radio);
    EXPECT_EQ(index.items[0].value, QString()) << "no button is on";
    for (const Step& step : c.steps) {
      const QString value = QString::fromUtf8(step.value);
      SCOPED_TRACE(value.toStdString());
      // The widgets in the index belong to the open document, so the write goes through them and
      // the same index serves all steps.
      applyFieldValues({{"Choice", value}}, index.widgetsByName);
      EXPECT_EQ(states(index, "Choice"), step.on);
      // A fresh index reads the value back from the document, which checks more than the button
      // states of the widgets already held.
      EXPECT_EQ(buildFormIndex(*document).items[0].value, QString::fromUtf8(step.indexed));
    }
  }
}

TEST(FormIndexTest, ARadioGroupListsItsStatesWithTheirOptionLabels) {
  FixturePdf pdf;
  // Labels pair with states by position, so state /0 gets "Red". Choices keep the slash, which
  // makes them usable as values to write.
  auto labelled = radioForm(pdf, false, {"0", "1", "2"}, "/Opt [(Red) (Green) (Blue)]");
  FormFieldItem item = buildFormIndex(*labelled).items.at(0);
  EXPECT_EQ(item.choices, (std::vector<QString>{"/0", "/1", "/2"}));
  EXPECT_EQ(item.choiceLabels, (std::vector<QString>{"Red", "Green", "Blue"}));
  FixturePdf plain;
  // Without /Opt the label is the state name minus its slash. The document is a temporary that may
  // end with this statement, so the item has to be a copy that owns its texts.
  item = buildFormIndex(*radioForm(plain, false, {"Red", "Green", "Red"})).items.at(0);
  EXPECT_EQ(item.choices, (std::vector<QString>{"/Red", "/Green"})) << "buttons in unison are one state";
  EXPECT_EQ(item.choiceLabels, (std::vector<QString>{"Red", "Green"}));
}

TEST(FieldValueWriting, CheckBoxesTextAndSignatures) {
  FixturePdf pdf;
  const int on = pdf.addStream("/Subtype /Form /BBox [0 0 10 10]", core::bytesOf("0 0 10 10 re f"));
  const std::string states = "/AP << /N << /Yes " + ref(on) + " /Off " + ref(on) + " >> >>";
  const int shown = pdf.addStream("/Subtype /Form /BBox [0 0 100 20]", core::bytesOf("BT /Helv 10 Tf 2 5 Td (same) Tj ET"));
  auto document = open(pdf, {{"<< /Type /Annot /Subtype /Widget /FT /Btn /T (Check) /AS /Off /Rect [0 30 10 40] " + states + " >>",
                              textWidget("Same", "0 60 100 80", "/V (same) /DA (/Helv 10 Tf) /AP << /N " + ref(shown) + " >>"),
                              textWidget("Locked", "0 90 100 110", "/V (kept) /Ff 1 /DA (/Helv 10 Tf)"),
                              textWidget("Free", "0 120 100 140", "/DA (/Helv 10 Tf)"),
                              "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sign) /V (signed) /Rect [0 150 90 170] >>"}});
  FormIndex index = buildFormIndex(*document);
  struct Case {
    const char* value;
    bool on;
  };
  // The values alternate between on and off, so each one has to change the box and none passes by
  // leaving it alone. Only "1" and "on" in the cases tried turn it on; "Yes" turns it off although
  // it is the box's own state name.
  for (const Case& c : std::vector<Case>{{"ON", true}, {"Yes", false}, {"On", true}, {"true", false}, {"1", true}, {"0", false}}) {
    SCOPED_TRACE(c.value);
    applyFieldValues({{"Check", c.value}}, index.widgetsByName);
    EXPECT_EQ(index.widgetsByName.at("Check")[0]->buttonState(), c.on);
  }
  auto appearanceOf = [&](const QString& name) {
    return pdfobjects::get(pdfobjects::get(index.widgetsByName.at(name)[0]->object(), "AP"), "N");
  };
  // Keeps the pointer and not the content: a regenerated appearance could look the same and still
  // be a different object.
  pdf_obj* before = appearanceOf("Same");
  // One batch mixes a writable field with ones that must not change. Read-only "Locked" keeps its
  // value, the signature field is left alone, and "Nobody", which has no widget, does not stop the
  // others from being written.
  applyFieldValues({{"Same", "same"}, {"Locked", "changed"}, {"Free", "Zo\u00eb"}, {"Sign", "forged"}, {"Nobody", "x"}},
                   index.widgetsByName);
  EXPECT_EQ(appearanceOf("Same"), before);  // an equal value is not written again
  EXPECT_EQ(index.widgetsByName.at("Locked")[0]->stringValue(), "kept");
  EXPECT_EQ(index.widgetsByName.at("Free")[0]->stringValue(), "Zo\u00eb");
  EXPECT_EQ(index.widgetsByName.at("Sign")[0]->stringValue(), "signed");
}

TEST(FormIndex, LockedDocumentIsEmpty) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  FixturePdf pdf;
  const auto plain = formstest::formDocument(pdf, {{pdf.add(textWidget("A", "0 0 10 10"))}}, "");
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), plain);
  // qpdf takes the user password first and the owner password second. The user password is the one
  // needed to open the file, so the document starts out locked.
  testsupport::run({"qpdf", "--encrypt", "secret", "owner", "256", "--", dir.file("in.pdf"), dir.file("out.pdf")});
  auto document = pdf::Document::open(testsupport::readBytes(dir.file("out.pdf")));
  ASSERT_TRUE(document->isLocked());
  const FormIndex index = buildFormIndex(*document);
  EXPECT_TRUE(index.items.empty() && index.widgetsByName.empty() && index.formSlots.empty());
  ASSERT_TRUE(document->unlock("secret"));
  // The index is a snapshot: the one built while locked stays empty, and the document has to be
  // indexed again after unlocking.
  EXPECT_EQ(buildFormIndex(*document).items.size(), 1u);
}

}  // namespace
}  // namespace forms
