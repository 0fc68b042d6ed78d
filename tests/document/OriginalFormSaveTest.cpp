// The save driver on small forms: numbering, in-place rewrites and new appearances, buttons, text boxes,
// errors, permissions and log lines.
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "document/OriginalFormSave.h"
#include "document/OracleReaders.h"
#include "document/WriterFixtures.h"
#include "forms/DrawingFonts.h"
#include "forms/FontNames.h"
#include "objects/Dictionary.h"
#include "objects/PDFGraph.h"
#include "support/TestSupport.h"

namespace document {
namespace {

using OriginalFormSave::FreeText;
using testing::appearanceShowing;
using testing::classicFile;
using testing::flateStreamBody;
using testing::formBodies;
using testing::streamBody;
using testing::textOf;
using testing::updateOf;

// A complete font object for forms whose /Helv must lead to a real font.
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Field and widget in one dictionary, 200 by 20 points. The name is placed between parentheses
// unescaped, so it must be valid inside a PDF literal string. The /DA size of 0 leaves the size to
// the writer, which picks 12 for this height, and /P relies on the page being object 3. `extra` is
// added last.
std::string textField(const std::string& name, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [100 200 300 220] /DA (/Helv 0 Tf 0 g) /P 3 0 R " +
         extra + " >>";
}

// Values are keyed by partial field name. The tests find objects by number: with formBodies the
// page is object 3, the form dictionary 4, the fields start at 5 and further bodies follow, so new
// objects begin right after the last body.
core::Bytes saveValues(const core::Bytes& file, const std::map<QString, QString>& values,
                       const std::vector<FreeText>& boxes = {}) {
  return OriginalFormSave::save(file, values, boxes);
}

// The fixed place and size make the annotation's /Rect [50 60 250 90]. A font size of 0 is written
// as 12.
FreeText box(int page, const QString& text, const QString& font = "Helvetica", double size = 0) {
  FreeText t;
  t.pageIndex = page;
  t.x = 50;
  t.y = 60;
  t.width = 200;
  t.height = 30;
  t.contents = text;
  t.fontName = font;
  t.fontSize = size;
  return t;
}

// Gives an empty string for a missing object and for one that is not a dictionary. A search that
// expects npos therefore also succeeds when the object is absent, so such checks need a positive
// one beside them.
std::string objectText(objects::PDFGraph& graph, std::int64_t id) {
  const auto object = graph.object(id);
  if (!object || !object->dictionary) return {};
  return textOf(*object->dictionary);
}

TEST(OriginalFormSave, NothingToWriteGivesTheTemplate) {
  const core::Bytes notAPdf = core::bytesOf("hello");
  // The empty name is neither looked up nor reported as missing, so even bytes that are no PDF
  // come back unchanged.
  EXPECT_EQ(saveValues(notAPdf, {{"", "x"}}), notAPdf);
  const core::Bytes form =
      classicFile(formBodies({textField("a", "/V (same) /AP << /N 6 0 R >>")}, {appearanceShowing("same")}));
  // The value is already there and so is an appearance; both are needed for the field to be left
  // alone.
  EXPECT_EQ(saveValues(form, {{"a", "same"}}), form);
  // A text box on a page that does not exist takes nothing either.
  EXPECT_EQ(saveValues(form, {}, {box(1, "x")}), form);
}

TEST(OriginalFormSave, MissingFieldsFailTheWholeSave) {
  const core::Bytes form = classicFile(formBodies({textField("a")}));
  try {
    // "a" exists and the other two do not. Names are case-sensitive, so "A" is missing although
    // "a" is there, and the message lists just the missing names, sorted.
    saveValues(form, {{"B", "1"}, {"a", "2"}, {"A", "3"}});
    // Without this line a save that throws nothing would pass the test unnoticed.
    FAIL() << "no error";
  } catch (const OriginalFormSaveError& error) {
    EXPECT_EQ(error.kind(), OriginalFormSaveError::Kind::fieldsNotFound);
    EXPECT_EQ(error.description(), "Could not find form fields to update: A, B.");
  }
}

TEST(OriginalFormSave, NumbersFieldsThenTextBoxes) {
  // With the fields at 5 and 6, the 34 fillers push the first new number to 41, so new objects
  // cannot be confused with low ones.
  std::vector<std::string> fillers(34, "null");  // objects 7...40
  const core::Bytes form = classicFile(formBodies({textField("b"), textField("a")}, fillers));
  // Each new appearance takes two numbers, the font and then the form object: 41 and 42 for "a",
  // 43 and 44 for "b". The text box takes three, 45 to 47, the annotation last.
  const core::Bytes saved = saveValues(form, {{"b", "x"}, {"a", "y"}}, {box(0, "note")});
  const std::string update = updateOf(saved, form);
  // "a" is object 6 and comes first by name.
  for (const auto& [number, start] : std::vector<std::pair<int, std::string>>{
           {41, "<< /Type /Font"}, {42, "<< /Type /XObject"}, {43, "<< /Type /Font"}, {44, "<< /Type /XObject"},
           {45, "<< /Type /Font"}, {46, "<< /Type /XObject"}, {47, "<< /Type /Annot /Subtype /FreeText"}})
    EXPECT_NE(update.find(std::to_string(number) + " 0 obj\n" + start), std::string::npos) << number;
  objects::PDFGraph graph(saved);
  EXPECT_NE(objectText(graph, 6).find("/V (y) /AP << /N 42 0 R >>"), std::string::npos) << objectText(graph, 6);
  EXPECT_NE(objectText(graph, 5).find("/AP << /N 44 0 R >>"), std::string::npos);
  // The box is added after the existing references, so both widgets stay on the page and in their
  // order.
  EXPECT_NE(objectText(graph, 3).find("/Annots [5 0 R 6 0 R  47 0 R ]"), std::string::npos) << objectText(graph, 3);
  // /DA asks for size 0 and the line is drawn at 12. The text starts 2 points from the left edge,
  // and the 0 g of /DA appears as 0 0 0 rg.
  EXPECT_EQ(textOf(*graph.object(42)->stream), "BT /Helv 12 Tf 0 0 0 rg 2 3 Td (y) Tj ET");
  EXPECT_NE(objectText(graph, 41).find("/BaseFont /Helvetica /Encoding /WinAnsiEncoding"), std::string::npos);
}

TEST(OriginalFormSave, RewritesAnAppearanceInPlaceWhenItsFontShowsTheValue) {
  // The comment holds a byte that is not valid UTF-8 on its own, so the stream survives only if it
  // is treated as bytes. The 2 5 Td differs from the 2 3 Td of a newly made appearance, which
  // shows which of the two paths was taken.
  const std::string stream = "%\xE9\nBT /Helv 12 Tf 2 5 Td (old) Tj ET";
  const core::Bytes form = classicFile(formBodies(
      {textField("a", "/V (old) /AP << /N 6 0 R /D 9 0 R >>"),
       flateStreamBody("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv 7 0 R >> >>",
                       stream),
       kHelvetica}));
  // The value covers a character beyond ASCII plus the three that need a backslash in a literal
  // string: both parentheses and the backslash itself.
  const core::Bytes saved = saveValues(form, {{"a", QString::fromUtf16(u"né (w)\\")}});
  const std::string update = updateOf(saved, form);
  // The last object of the form is 7, so 8 would be the first new one.
  EXPECT_EQ(update.find("8 0 obj"), std::string::npos) << "no new objects";
  objects::PDFGraph graph(saved);
  const auto appearance = graph.object(6);
  // Only the string operand changes; the comment, font, size and position are the file's own. The
  // letter é becomes the single byte E9 of WinAnsiEncoding.
  EXPECT_EQ(textOf(*appearance->stream), "%\xE9\nBT /Helv 12 Tf 2 5 Td (n\xE9 \\(w\\)\\\\) Tj ET");
  // The stream was compressed and is written back plain, so a /Filter left behind would make it
  // unreadable.
  EXPECT_EQ(textOf(*appearance->dictionary).find("/Filter"), std::string::npos);
  // Counted in the new stream: 26 bytes up to and including the opening parenthesis, 10 for the
  // escaped value and 7 for the rest, 43 in all.
  EXPECT_NE(textOf(*appearance->dictionary).find("/Length 43"), std::string::npos);
  // A /V that is not plain ASCII is written as UTF-16BE in hexadecimal after the mark FEFF, so é
  // is 00E9. The /D entry of /AP is gone, leaving only the appearance that shows the new value.
  EXPECT_NE(objectText(graph, 5).find("/V <FEFF006E00E90020002800770029005C> /AP << /N 6 0 R >>"), std::string::npos)
      << objectText(graph, 5);
}

TEST(OriginalFormSave, MakesANewAppearanceInsteadOfRewritingInPlace) {
  // Object 8 is the font, since each case has fields 5 and 6 and the stream as object 7.
  const std::string resources = "/Resources << /Font << /Helv 8 0 R >> >>";
  struct Case {
    std::string name;
    std::vector<std::string> fields;
    std::string stream;
    QString value;
  };
  // Each case blocks the rewrite for one reason. A shared stream would change the other field too,
  // two text operators leave open which one holds the value, Helvetica's encoding has no Greek
  // letters, and a stream without a text operator has nothing to replace.
  const std::vector<Case> cases = {
      {"shared by two fields", {textField("a", "/AP << /N 7 0 R >>"), textField("b", "/AP << /N 7 0 R >>")},
       "BT /Helv 12 Tf (old) Tj ET", "new"},
      {"several text operators", {textField("a", "/AP << /N 7 0 R >>"), textField("b")},
       "BT /Helv 12 Tf (1) Tj (2) Tj ET", "new"},
      {"a value the font cannot show", {textField("a", "/AP << /N 7 0 R >>"), textField("b")},
       "BT /Helv 12 Tf (old) Tj ET", QString::fromUtf16(u"Ωμέγα")},
      {"no text operator", {textField("a", "/AP << /N 7 0 R >>"), textField("b")}, "/Tx BMC EMC", "new"},
  };
  for (const Case& c : cases) {
    const core::Bytes form = classicFile(formBodies(c.fields, {streamBody(resources, c.stream), kHelvetica}));
    const core::Bytes saved = saveValues(form, {{"a", c.value}});
    const std::string update = updateOf(saved, form);
    // The leading newline keeps the search from matching the end of a longer number such as 17 0
    // obj.
    EXPECT_EQ(update.find("\n7 0 obj"), std::string::npos) << c.name;
    objects::PDFGraph graph(saved);
    const std::string field = objectText(graph, 5);
    // New objects start at 9, so the font is 9 and the appearance 10, in each of the cases.
    EXPECT_NE(field.find("/AP << /N 10 0 R >>"), std::string::npos) << c.name << ": " << field;
    const auto stream = graph.object(10);
    ASSERT_TRUE(stream && stream->stream) << c.name;
    // Only the Greek case takes the other branch, because its text cannot be drawn with the
    // standard font.
    if (c.value == "new") {
      EXPECT_EQ(textOf(*stream->stream), "BT /Helv 12 Tf 0 0 0 rg 2 3 Td (new) Tj ET") << c.name;
    } else {
      // Drawn in an embedded font: the resources name a font object of this update with its program.
      EXPECT_NE(update.find("/FontFile"), std::string::npos) << c.name << update.substr(0, 3000);
      EXPECT_NE(textOf(*stream->dictionary).find("/Resources <<"), std::string::npos);
    }
  }
}

TEST(OriginalFormSave, NewAppearanceOfTheCentredExample) {
  // /Rect [100 200 300 220], /DA "/Helv 0 Tf 0 g", /Q 1, value "ABCD": the line is centred by its measured
  // width (Helvetica's A, B, C, D: 33.34 at 12 points) and the font names its encoding.
  const core::Bytes form = classicFile(formBodies({textField("a", "/Q 1")}));
  // The form ends with field 5, so the font is object 6 and the appearance object 7.
  objects::PDFGraph graph(saveValues(form, {{"a", "ABCD"}}));
  // The start is half the room left over: (200 - 33.34) / 2 = 83.33.
  EXPECT_EQ(textOf(*graph.object(7)->stream), "BT /Helv 12 Tf 0 0 0 rg 83.33 3 Td (ABCD) Tj ET");
  EXPECT_EQ(objectText(graph, 6), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  // The box starts at 0 0 and has the size of /Rect, 300 - 100 by 220 - 200, whatever the field's
  // place on the page. The content line is 47 bytes long.
  EXPECT_EQ(objectText(graph, 7),
            "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv 6 0 R >> >> /Length 47 >>");
}

// A form abbreviation names one font wherever it is read: the font the screen draws the field with and the
// font the saved appearance names. /HeIt was once oblique on screen and upright in the saved file.
TEST(OriginalFormSave, FormAbbreviationsNameTheSameFontOnScreenAndInTheSave) {
  struct Case {
    const char* resource;
    const char* font;
  };
  // The four names cover an oblique, a bold oblique, a regular and a fixed-width face, so a table
  // that differs between the two readers in one style shows up.
  for (const Case& c : {Case{"HeIt", "Helvetica-Oblique"}, Case{"HeBI", "Helvetica-BoldOblique"},
                        Case{"Times", "Times-Roman"}, Case{"CoOb", "Courier-Oblique"}}) {
    SCOPED_TRACE(c.resource);
    const std::string field = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [100 200 300 220] /DA (/" +
                              std::string(c.resource) + " 10 Tf 0 g) /P 3 0 R >>";
    // The size of 10 is fixed in /DA and the same size goes to the screen lookup below. All
    // letters of "Müller" exist in WinAnsiEncoding, so no embedded font gets in the way of the
    // standard name.
    objects::PDFGraph graph(saveValues(classicFile(formBodies({field})), {{"a", "Müller"}}));
    EXPECT_EQ(objectText(graph, 6), "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(c.font) +
                                        " /Encoding /WinAnsiEncoding >>");

    // The name is passed with its slash, as /DA writes it, and the slash must not end up in the
    // result.
    EXPECT_EQ(forms::DocumentFont::normalizedFontName(std::string("/") + c.resource), c.font);
    const auto onScreen = forms::DocumentFont::drawingFont(std::string("/") + c.resource, u"Müller", 10);
    ASSERT_TRUE(onScreen);
    EXPECT_EQ(onScreen->postScriptName(), c.font);
  }
}

// /Q is 0, 1 or 2; a number that only wraps to one when narrowed is no alignment.
TEST(OriginalFormSave, QuaddingOutsideItsRangeIsTakenAsLeft) {
  // The first number is 2^32 + 1, which becomes 1 when cut to 32 bits; the text would then start
  // at 83.33 rather than at 2.
  for (const char* quadding : {"4294967297", "-1", "3"}) {
    const core::Bytes form = classicFile(formBodies({textField("a", std::string("/Q ") + quadding)}));
    objects::PDFGraph graph(saveValues(form, {{"a", "ABCD"}}));
    EXPECT_EQ(textOf(*graph.object(7)->stream), "BT /Helv 12 Tf 0 0 0 rg 2 3 Td (ABCD) Tj ET") << quadding;
  }
}

TEST(OriginalFormSave, FieldWithTheValueButNoAppearanceGetsOne) {
  // Unlike a field that already has both, this one has the value but nothing that draws it, so
  // equal values alone are no reason to skip it.
  const core::Bytes form = classicFile(formBodies({textField("a", "/V (same)")}));
  objects::PDFGraph graph(saveValues(form, {{"a", "same"}}));
  EXPECT_NE(objectText(graph, 5).find("/AP << /N 7 0 R >>"), std::string::npos);
}

// The value belongs to the field, object 5, while the drawing belongs to its kid, object 6. The
// new font and appearance are objects 7 and 8.
TEST(OriginalFormSave, FieldWithoutRectShowsItsValueThroughItsWidgets) {
  const core::Bytes form = classicFile(formBodies(
      {"<< /FT /Tx /T (parent) /DA (/Cour 9 Tf 1 0 0 rg) /Q 1 /Kids [6 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 0 100 10] >>"}));
  const core::Bytes saved = saveValues(form, {{"parent", "v"}});
  objects::PDFGraph graph(saved);
  // The parent gains /V and nothing else; an /AP here would have no rectangle to fill.
  EXPECT_EQ(objectText(graph, 5), "<< /FT /Tx /T (parent) /DA (/Cour 9 Tf 1 0 0 rg) /Q 1 /Kids [6 0 R] /V (v) >>");
  // The widget has neither /DA nor /Q, so the writer must take both from the parent. A Courier
  // character is 0.6 of the size wide, 5.4 points at 9, and (100 - 5.4) / 2 gives 47.30.
  EXPECT_NE(objectText(graph, 6).find("/AP << /N 8 0 R >>"), std::string::npos) << objectText(graph, 6);
  // The field's /DA and /Q: Courier in red, centred.
  EXPECT_TRUE(textOf(*graph.object(8)->stream).starts_with("BT /Cour 9 Tf 1 0 0 rg 47.30 2.25 Td (v) Tj ET"))
      << textOf(*graph.object(8)->stream);
  // Asking the viewer to build appearances is not needed once the widget has one of its own.
  EXPECT_EQ(objectText(graph, 4).find("/NeedAppearances"), std::string::npos);
}

// There is no rectangle to draw in, neither on the field nor on a kid. The value is still saved,
// and /NeedAppearances leaves the drawing to the viewer.
TEST(OriginalFormSave, FieldWithoutAnyRectGetsNeedAppearances) {
  const core::Bytes form = classicFile(formBodies({"<< /FT /Tx /T (parent) >>"}));
  const core::Bytes saved = saveValues(form, {{"parent", "v"}});
  objects::PDFGraph graph(saved);
  EXPECT_EQ(objectText(graph, 5), "<< /FT /Tx /T (parent) /V (v) >>");
  EXPECT_NE(objectText(graph, 4).find("/NeedAppearances true"), std::string::npos);
  // Object 6 would be the first new one, so this shows that no font or appearance was made for
  // nothing.
  EXPECT_EQ(updateOf(saved, form).find("6 0 obj"), std::string::npos);
}

TEST(OriginalFormSave, ButtonsAreWrittenAsNames) {
  // The name of the on state comes from the keys of /N, so /Yes here and /A or /B in the group,
  // never from the value "1".
  const std::string onOff = "/AP << /N << /Yes 9 0 R /Off 9 0 R >> >>";
  const core::Bytes form = classicFile(formBodies(
      {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /Rect [0 0 10 10] /V /Off /AS /Off " + onOff + " >>",
       "<< /FT /Btn /Ff 49152 /T (rg) /Kids [7 0 R 8 0 R] /V /Off >>",
       "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [0 0 10 10] /AS /Off /AP << /N << /A 9 0 R /Off 9 0 R >> >> >>",
       "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [20 0 30 10] /AS /Off /AP << /N << /B 9 0 R /Off 9 0 R >> >> >>",
       streamBody("/BBox [0 0 10 10]", "")}));
  // Three spellings that switch a check box on; the word "on" is accepted in more than one letter
  // case.
  for (const QString& on : {QString("1"), QString("On"), QString("ON")}) {
    // The group has no chosen button, so "1" takes the first, object 7. Its parent gets /V /A and
    // the second button, object 8, stays off.
    objects::PDFGraph graph(saveValues(form, {{"cb", on}, {"rg", "1"}}));
    EXPECT_NE(objectText(graph, 5).find("/V /Yes /AS /Yes"), std::string::npos) << objectText(graph, 5);
    EXPECT_NE(objectText(graph, 6).find("/V /A"), std::string::npos);
    EXPECT_NE(objectText(graph, 7).find("/AS /A"), std::string::npos);
    EXPECT_NE(objectText(graph, 8).find("/AS /Off"), std::string::npos);
  }
  // Off values that are already off write nothing.
  EXPECT_EQ(saveValues(form, {{"cb", "Yes"}, {"rg", "0"}}), form);
}

// A radio group's value names the state of its chosen button: exactly the buttons of that state go on.
// "1" keeps the chosen one, "0" turns all off, a state nobody has writes nothing, and the empty name (as
// office suites make it) is written so that it reads back as itself.
TEST(OriginalFormSave, RadioGroupsAreWrittenAsTheStateTheirValueNames) {
  // The second button's state is `second`; `chosen` is the state on, if any.
  const auto form = [](const std::string& chosen, const std::string& second) {
    // Gives a widget's /AS: its own state when that is the chosen one, otherwise /Off. "none"
    // matches no button, and for that word the field is built without /V.
    const auto shown = [&](const std::string& state) { return chosen == state ? "/" + state + " " : "/Off "; };
    return classicFile(formBodies(
        {"<< /FT /Btn /Ff 49152 /T (rg) /Kids [6 0 R 7 0 R 8 0 R] " + (chosen == "none" ? "" : "/V /" + chosen + " ") + ">>",
         "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 0 10 10] /AS " + shown("A") + "/AP << /N << /A 9 0 R /Off 9 0 R >> >> >>",
         "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [20 0 30 10] /AS " + shown(second) + "/AP << /N << /Off 9 0 R /" +
             second + " 9 0 R >> >> >>",
         "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [40 0 50 10] /AS /Off /AP << /N << /C 9 0 R /Off 9 0 R >> >> >>",
         streamBody("/BBox [0 0 10 10]", "")}));
  };
  struct Case {
    const char* name;
    core::Bytes file;
    QString value;
    std::vector<std::string> shown;  // /V, then each widget's /AS; empty when nothing is written
  };
  // The fields of these forms are object 5 and the three buttons objects 6 to 8, with states A,
  // `second` and C.
  const core::Bytes chosenB = form("B", "B");
  // An empty name is written as a lone slash, which PDF allows as a name.
  const core::Bytes emptyName = form("", "");
  const std::vector<Case> cases = {
      {"1 keeps the chosen button", chosenB, "1", {}},
      {"its own state writes nothing", chosenB, "/B", {}},
      {"another state", chosenB, "/A", {"/A", "/A", "/Off", "/Off"}},
      {"the third state", chosenB, "/C", {"/C", "/Off", "/Off", "/C"}},
      {"0 turns all off", chosenB, "0", {"/Off", "/Off", "/Off", "/Off"}},
      {"a state nobody has", chosenB, "/D", {}},
      {"the empty name kept", emptyName, "/", {}},
      {"away from the empty name", emptyName, "/A", {"/A", "/A", "/Off", "/Off"}},
      {"onto the empty name", form("A", ""), "/", {"/", "/Off", "/", "/Off"}},
      {"1 with none chosen takes the first", form("none", "B"), "1", {"/A", "/A", "/Off", "/Off"}},
      {"off without /V gets none", form("none", "B"), "0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::Bytes saved = saveValues(c.file, {{"rg", c.value}});
    // Unchanged is checked on the bytes of the whole file, so an update that rewrote the same
    // values would fail.
    if (c.shown.empty()) {
      EXPECT_EQ(saved, c.file);
      continue;
    }
    objects::PDFGraph graph(saved);
    // Reads the entry as it is written, slash included and without surrounding blanks. A missing
    // entry gives "(none)", which no expected list contains, so it cannot pass for the empty name
    // "/".
    const auto nameOf = [&](std::int64_t id, std::string_view key) {
      const auto object = graph.object(id);
      const auto value = object ? objects::dictionaryValue(key, *object->dictionary) : std::nullopt;
      return value ? std::string(objects::trimmedText(objects::latin1View(*value))) : std::string("(none)");
    };
    // /V and the three /AS are compared together, because a group is consistent only if exactly
    // the buttons of the state in /V are on.
    EXPECT_EQ((std::vector<std::string>{nameOf(5, "V"), nameOf(6, "AS"), nameOf(7, "AS"), nameOf(8, "AS")}), c.shown);
  }
}

TEST(OriginalFormSave, FieldsAreMatchedByTheirOwnPartialName) {
  // "name" under two different parents: both are written, whatever their full names.
  const core::Bytes form = classicFile(formBodies(
      {"<< /T (home) /Kids [7 0 R] >>", "<< /T (work) /Kids [8 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Parent 5 0 R /Rect [0 0 50 10] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Parent 6 0 R /Rect [0 20 50 30] >>"}));
  // Objects 7 and 8 share the partial name, so a single entry of the map fills both.
  objects::PDFGraph graph(saveValues(form, {{"name", "x"}}));
  EXPECT_NE(objectText(graph, 7).find("/V (x)"), std::string::npos);
  EXPECT_NE(objectText(graph, 8).find("/V (x)"), std::string::npos);
  // A full name matches nothing.
  EXPECT_THROW(saveValues(form, {{"home.name", "x"}}), OriginalFormSaveError);
}

TEST(OriginalFormSave, SavesWithAMemoOfTheOriginalGiveTheSameBytes) {
  const std::string onOff = "/AP << /N << /Yes 11 0 R /Off 11 0 R >> >>";
  // The fields are objects 5 to 10 and the common appearance is 11. They mix the cases a memo
  // could get wrong: a field that needs no change, one that lacks an appearance, a button, a
  // signature, and a name held by both a parent and its kid.
  const auto form = std::make_shared<const core::Bytes>(classicFile(formBodies(
      {textField("shown", "/V (same) /AP << /N 11 0 R >>"), textField("bare", "/V (same)"),
       "<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /Rect [0 0 10 10] /V /Off /AS /Off " + onOff + " >>",
       "<< /FT /Sig /T (sig) /Rect [0 0 10 10] >>", "<< /T (twice) /Kids [10 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (twice) /Parent 9 0 R /Rect [0 20 50 30] /V (same) /AP << /N 11 0 R >> >>",
       appearanceShowing("same")})));
  // Each map is saved in turn with one memo, as one document saves again and again.
  const std::vector<std::map<QString, QString>> turns = {
      {{"shown", "same"}, {"bare", "same"}, {"cb", "Off"}, {"sig", "x"}, {"twice", "same"}},
      {{"shown", "same"}, {"bare", "same"}, {"cb", "1"}, {"sig", "x"}, {"twice", "same"}},
      {{"shown", "new"}, {"bare", "same"}, {"cb", "1"}, {"sig", "x"}, {"twice", "same"}},
      {{"shown", "same"}, {"bare", "new"}, {"cb", "Off"}, {"sig", "x"}, {"twice", "other"}},
      {{"shown", "same"}, {"bare", "same"}, {"cb", "Off"}, {"sig", "x"}, {"twice", "same"}},
      {{"shown", "same"}, {"missing", "x"}},
      {{"shown", "same"}, {"twice", "same"}},
  };
  // One memo goes through all turns. Each save starts from the original bytes, so anything kept
  // from an earlier turn's values would make a later result differ, for example when "shown" goes
  // back from "new" to "same".
  FormSaveMemo memo(form);
  for (std::size_t k = 0; k < turns.size(); ++k) {
    const auto plain = [&] { return saveValues(*form, turns[k]); };
    const auto remembered = [&] { return OriginalFormSave::save(*form, turns[k], {}, {}, &memo); };
    // The missing name must be reported with a memo too. The turn after this one uses the same
    // memo again, so a save that threw must not have spoiled it.
    if (turns[k].contains("missing")) {
      EXPECT_THROW(remembered(), OriginalFormSaveError);
      continue;
    }
    EXPECT_EQ(remembered(), plain()) << "turn " << k;
  }
  // A memo of other bytes is not read: there "shown" already holds the value this file does not.
  const auto filled = std::make_shared<const core::Bytes>(
      classicFile(formBodies({textField("shown", "/V (new) /AP << /N 6 0 R >>"), appearanceShowing("new")})));
  // This memo belongs to a file in which "shown" already holds "new".
  FormSaveMemo other(filled);
  const std::map<QString, QString> changed{{"shown", "new"}};
  // Saving its own file first gives the memo the chance to record that "new" needs no change
  // there.
  EXPECT_EQ(OriginalFormSave::save(*filled, changed, {}, {}, &other), *filled);
  // Using that record for the other file would return it unchanged. The result must equal a save
  // without a memo, which writes the value.
  EXPECT_EQ(OriginalFormSave::save(*form, changed, {}, {}, &other), saveValues(*form, changed));
}

TEST(OriginalFormSave, SignatureFieldsAreNeverWritten) {
  // The field exists, so this is no missing field: the save succeeds and the value is passed over
  // without an error.
  const core::Bytes form = classicFile(formBodies({"<< /FT /Sig /T (sig) /Rect [0 0 10 10] >>"}));
  EXPECT_EQ(saveValues(form, {{"sig", "x"}}), form);
}

TEST(OriginalFormSave, TextBoxes) {
  const core::Bytes form = classicFile(formBodies({textField("a")}));
  // The name has slashes around it and a space inside. The slashes are dropped and the space
  // becomes #20, as a PDF name requires.
  FreeText second = box(0, "b", "/Times Roman/", 0.5);
  second.quadding = 2;
  // The first box takes objects 6 to 8 and the second 9 to 11, each as font, appearance and
  // annotation. The third is on a page the file does not have and uses no number.
  const core::Bytes saved = saveValues(form, {}, {box(0, "a"), second, box(1, "skipped")});
  const std::string update = updateOf(saved, form);
  objects::PDFGraph graph(saved);
  EXPECT_NE(objectText(graph, 3).find("/Annots [5 0 R  8 0 R  11 0 R ]"), std::string::npos) << objectText(graph, 3);
  // First and last match are the same, so the page is written once with both boxes. Two versions
  // in one update would leave only one of them in force.
  EXPECT_EQ(update.find("\n3 0 obj"), update.rfind("\n3 0 obj"));
  // The rectangle is x, y, x + width, y + height: 50 + 200 = 250 and 60 + 30 = 90.
  EXPECT_EQ(objectText(graph, 8),
            "<< /Type /Annot /Subtype /FreeText /Rect [50 60 250 90] /Contents (a) /DA (/Helvetica 12 Tf 0 0 0 rg) /Q 0 "
            "/F 4 /AP << /N 7 0 R >> >>");
  // /DA keeps the requested size of 0.50, while the appearance below is drawn at size 1.
  EXPECT_NE(objectText(graph, 11).find("/DA (/Times#20Roman 0.50 Tf 0 0 0 rg) /Q 2"), std::string::npos);
  EXPECT_NE(objectText(graph, 9).find("/BaseFont /Times#20Roman"), std::string::npos);
  EXPECT_TRUE(textOf(*graph.object(10)->stream).starts_with("BT /Times#20Roman 1 Tf"));
  // The skipped box left no object behind.
  EXPECT_EQ(graph.object(12), std::nullopt);
}

// Page 1 as poppler draws it, in grey at 72 dpi; empty when poppler is missing or fails.
std::string popplerGrey(const core::Bytes& file) {
  if (!testsupport::haveTool("pdftoppm")) return {};
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("in.pdf"), file);
  // At 72 dpi one pixel is one point. Without an output name pdftoppm writes the image to standard
  // output.
  const auto drawn = testsupport::run({"pdftoppm", "-gray", "-r", "72", "-f", "1", "-l", "1", dir.file("in.pdf")});
  int width = 0, height = 0, maxValue = 0, consumed = 0;
  // %n stores how many characters were read but does not count as a conversion, so a complete
  // header gives 3.
  if (std::sscanf(drawn.out.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3) return {};
  // Exactly one whitespace character separates the header from the pixels, hence the 1.
  return drawn.out.substr(std::size_t(consumed) + 1);
}

// Values and text boxes that no standard font shows, saved together: the update carries one subset of the
// face for all of them, and each draws as it does saved alone.
TEST(OriginalFormSave, NewAppearancesOfOneSaveShareOneSubsetOfTheirFace) {
  // The fields are 50 points apart and 20 high, so their drawings do not touch and can be laid
  // over one another later.
  const auto fieldAt = [](const std::string& name, int y) {
    return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [100 " + std::to_string(y) + " 300 " +
           std::to_string(y + 20) + "] /DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R >>";
  };
  std::vector<std::string> bodies = formBodies({fieldAt("a", 700), fieldAt("b", 650), fieldAt("c", 600)});
  // Bodies are numbered from 1, so index 2 is object 3, the page. It lists all three widgets,
  // since poppler draws only what /Annots names.
  bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R] >>";
  const core::Bytes form = classicFile(bodies);
  // Greek, Cyrillic and Polish letters need an embedded font, and the box below repeats some of
  // the Greek and Cyrillic.
  const std::map<QString, QString> values{{"a", QString::fromUtf16(u"Καλημέρα")},
                                          {"b", QString::fromUtf16(u"Привет")},
                                          {"c", QString::fromUtf16(u"Łódź")}};
  const FreeText text = box(0, QString::fromUtf16(u"Ωμέγα ЖЖ"));
  const core::Bytes saved = saveValues(form, values, {text});
  const std::string update = updateOf(saved, form);
  std::size_t programs = 0;
  // The search also matches /FontFile2 and /FontFile3, so an embedded program of whichever kind is
  // counted. One per value would give 4.
  for (std::size_t at = update.find("/FontFile"); at != std::string::npos; at = update.find("/FontFile", at + 1)) ++programs;
  EXPECT_EQ(programs, 1u);
  if (testsupport::haveTool("qpdf")) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("saved.pdf"), saved);
    EXPECT_EQ(testing::qpdfCheck(dir.file("saved.pdf")), 0);
  }

  const std::string together = popplerGrey(saved);
  // The checks above need no drawing and have already run, so only the comparison of pixels is
  // skipped.
  if (together.empty()) GTEST_SKIP() << "pdftoppm not available";
  // Each alone, laid over one another: the darker pixel of each wins.
  std::string alone(together.size(), char(255));
  // A failed ASSERT leaves only this lambda, not the test. The size check comes before the loop,
  // which indexes both images alike.
  const auto layOver = [&](const std::string& one) {
    ASSERT_EQ(one.size(), alone.size());
    for (std::size_t i = 0; i < one.size(); ++i)
      if (std::uint8_t(one[i]) < std::uint8_t(alone[i])) alone[i] = one[i];
  };
  // Each value is saved alone from the same original, so its subset holds just its own letters.
  // Wrong glyph numbers in the shared subset would draw other shapes than here.
  for (const auto& [name, value] : values) layOver(popplerGrey(saveValues(form, {{name, value}})));
  layOver(popplerGrey(saveValues(form, {}, {text})));
  EXPECT_EQ(together, alone);
  // Two blank pages would be equal as well, so something must have been drawn.
  EXPECT_NE(together, std::string(together.size(), char(255)));
}

TEST(OriginalFormSave, IndirectAnnotsArrayKeepsEveryAnnotation) {
  std::vector<std::string> bodies = formBodies({textField("a")}, {"[5 0 R]"});
  // The page holds only a reference to its annotations, and the array itself is object 6.
  bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 6 0 R >>";
  const core::Bytes form = classicFile(bodies);
  const core::Bytes saved = saveValues(form, {}, {box(0, "x"), box(0, "y")});
  // The array is the object to update; the page still points to it and needs no new version.
  EXPECT_EQ(updateOf(saved, form).find("\n3 0 obj"), std::string::npos);
  objects::PDFGraph graph(saved);
  // An array has no dictionary, so its literal text is read. The boxes take 7 to 9 and 10 to 12,
  // and their annotations join the existing widget in one rewrite.
  EXPECT_EQ(*graph.object(6)->literal, "[5 0 R 9 0 R  12 0 R ]");
}

TEST(OriginalFormSave, ATextBoxGoesOnThePageItsObjectNumberNamesWhenTheTreeHoldsThatPage) {
  // Pages 3 and 5 (under the node 4) are in the tree; 6 and 7 claim a parent that does not list them.
  const core::Bytes file = classicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                        "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] >>",
                                        kHelvetica});
  struct Case {
    int pageIndex;
    std::optional<std::int64_t> pageObject;
    std::int64_t page;  // where the box lands
  };
  // The object number decides only when it names a page that its tree really lists; in the other
  // cases the index does, with 0 leading to page 3 and 1 to page 5.
  const Case cases[] = {
      {1, std::nullopt, 5},  // unknown: the tree is walked
      {1, 5, 5},             // a page below an inner node
      {0, 5, 5},             // the object number holds over the index
      {1, 6, 5},             // not listed by its parent: by index
      {0, 7, 3},
      {1, 8, 5},             // not a page
      {1, 2, 5},             // the tree's root
      {0, 99, 3},            // no such object
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageIndex) + " " + std::to_string(c.pageObject.value_or(0)));
    FreeText t = box(c.pageIndex, "x");
    t.pageObject = c.pageObject;
    const core::Bytes saved = saveValues(file, {}, {t});
    objects::PDFGraph graph(saved);
    // All four page objects are checked, so a box that also landed on a second page, or on an
    // unlisted one, is noticed.
    for (const std::int64_t page : {3, 5, 6, 7})
      EXPECT_EQ(objectText(graph, page).find("/Annots") != std::string::npos, page == c.page) << objectText(graph, page);
  }
}

// The identity joins page, x, y, width and contents; the height of 5 does not appear in it.
TEST(OriginalFormSave, TextBoxIdentity) {
  FreeText t;
  t.pageIndex = 2;
  t.x = 10.5;
  t.y = -3.5;
  t.width = 99.49;
  t.height = 5;
  t.contents = "Hi";
  // Coordinates are rounded to whole points with halves going away from zero: 10.5 gives 11, -3.5
  // gives -4 and 99.49 gives 99.
  EXPECT_EQ(t.identity(), "2|11|-4|99|Hi");
  // A negative width means that x is the right edge. The left edge is 110 - 100 = 10 and the width
  // 100.
  t.x = 110;
  t.width = -100;  // the same box drawn from its other corner
  EXPECT_EQ(t.identity(), "2|10|-4|100|Hi");
  t.x = std::numeric_limits<double>::infinity();
  // A coordinate that is not finite has no whole number, so a fixed word stands in its place and
  // the other parts stay as they were.
  EXPECT_EQ(t.identity(), "2|nan|-4|100|Hi");
}

// The update keeps the kind of cross-reference the file already uses, and the value must be
// readable through it.
TEST(OriginalFormSave, CrossReferenceStreamFilesGetAStreamSection) {
  const core::Bytes form = testing::xrefStreamFile(formBodies({textField("a")}));
  const core::Bytes saved = saveValues(form, {{"a", "v"}});
  objects::PDFGraph graph(saved);
  EXPECT_TRUE(graph.usesXRefStream());
  EXPECT_EQ(graph.textValue("V", 5), QString("v"));
}

TEST(OriginalFormSave, ObjectStreamMembersKeepTheirStringBytes) {
  // The text holds an escaped parenthesis, so decoding and writing it again without care would
  // change its bytes or unbalance the string.
  const core::Bytes plain = classicFile(formBodies({textField("a", "/TU (a\\(b)")}));
  const auto packed = testing::qpdfRewrite(plain, {"--object-streams=generate"});
  if (!packed) GTEST_SKIP() << "qpdf not available";
  const core::Bytes saved = saveValues(*packed, {{"a", "v"}});
  // The field was packed in an object stream and appears in the update as readable text, with its
  // old string copied byte for byte beside the new value.
  const std::string update = updateOf(saved, *packed);
  EXPECT_NE(update.find("/TU (a\\(b)"), std::string::npos) << update;
  EXPECT_NE(update.find("/V (v)"), std::string::npos);
}

// Messages of the "save" category, as the writer logs them.
struct SaveLog {
  // The state is static because a Qt message handler is a plain function and has no object to keep
  // it in. The tests therefore clear the list before each save they watch.
  static inline std::mutex mutex;
  static inline std::vector<std::pair<QtMsgType, std::string>> lines;
  static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (std::string(context.category).ends_with(".save")) {
      // Messages may come from more than one thread, so the list grows under the lock.
      std::lock_guard lock(mutex);
      lines.emplace_back(type, message.toStdString());
    }
  }
};

TEST(OriginalFormSave, EncryptedFilesLogTheirPermissionsAndStayEncrypted) {
  // The file needs an /ID because the encryption key is derived from it.
  const core::Bytes plain = classicFile(formBodies({textField("a", "/V (old)")}), "/ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]");
  // The user password is empty, so the file opens without one. 128 bits with AES turned off means
  // RC4, and form filling is forbidden while annotating is allowed.
  const auto encrypted = testing::qpdfRewrite(
      plain, {"--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--form=n", "--annotate=y", "--"});
  if (!encrypted) GTEST_SKIP() << "qpdf not available";
  // Info messages must be let through, or the first expected line would not arrive.
  QLoggingCategory::setFilterRules("*.save.info=true");
  SaveLog::lines.clear();
  const auto previous = qInstallMessageHandler(SaveLog::handler);
  const core::Bytes saved = saveValues(*encrypted, {{"a", QString::fromUtf16(u"Zoë")}});
  // The previous handler is put back before the first ASSERT, which could leave the test early
  // with the capturing handler still installed.
  qInstallMessageHandler(previous);
  // Two lines only: annotations are allowed here, so nothing is said about them. The missing
  // permission is logged and the value is saved all the same.
  ASSERT_EQ(SaveLog::lines.size(), 2u);
  EXPECT_EQ(SaveLog::lines[0], std::make_pair(QtInfoMsg, std::string("Incremental save RC4 formFill=false annotations=true")));
  EXPECT_EQ(SaveLog::lines[1].second, "Form filling is not permitted (P bit 9). Saving field values anyway.");

  objects::PDFGraph graph(saved);
  ASSERT_TRUE(graph.security());
  const auto ids = graph.fieldObjects("a");
  ASSERT_EQ(ids.size(), 1u);
  // Reading through the graph decrypts the string, so the new value was encrypted with the key of
  // the file.
  EXPECT_EQ(graph.textValue("V", ids[0]), QString::fromUtf16(u"Zoë"));
  EXPECT_EQ(updateOf(saved, *encrypted).find("Zo"), std::string::npos) << "strings are encrypted";

  // Text boxes in a file that forbids annotations: the third line.
  const auto locked = testing::qpdfRewrite(
      plain, {"--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=y", "--form=n", "--annotate=n", "--"});
  // qpdf ran a moment ago, so a failure here is an error and no reason to skip.
  ASSERT_TRUE(locked);
  SaveLog::lines.clear();
  qInstallMessageHandler(SaveLog::handler);
  saveValues(*locked, {}, {box(0, "x")});
  qInstallMessageHandler(previous);
  // This save has a text box and no values, and AES is on this time. The first and third lines are
  // compared as text, the second only through the count.
  ASSERT_EQ(SaveLog::lines.size(), 3u);
  EXPECT_EQ(SaveLog::lines[0].second, "Incremental save AES-128 formFill=false annotations=false");
  EXPECT_EQ(SaveLog::lines[2].second,
            "Adding annotations is not permitted (P bit 6). Saving FreeText anyway because the editor already created it.");
}

}  // namespace
}  // namespace document
