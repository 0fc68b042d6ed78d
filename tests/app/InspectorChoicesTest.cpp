// How the inspector sorts fields into class names, letter boxes and other fields, what a committed class
// name fills, and what the Form text controls offer.

#include <gtest/gtest.h>

#include <set>

#include "app/FormTextChoices.h"
#include "app/InspectorFieldSets.h"
#include "platform/text/FontService.h"

namespace {

// Checks the inspector's sorting, filling and choice functions on hand-made field items, with no
// document or widget open. The item() helper makes a text field whose id and name are the same
// string, so results keyed by either look alike here. The first test compares one table of names
// with the two per-item checks and with the sorted index lists; the second passes an edited item
// together with the whole field list to filledValues. The last two cover font sizes and font
// names, the names first with a made-up set of installed fonts and then with the computer's own.
forms::FormFieldItem item(const QString& name, const QString& value = {}) {
  forms::FormFieldItem made;
  made.id = made.name = name;
  made.kind = forms::FormFieldItem::Kind::text;
  made.value = value;
  return made;
}

TEST(InspectorFieldSets, NamesSortIntoClassNamesLetterBoxesAndOthers) {
  enum class Set { className, letterBox, other };
  const std::pair<QString, Set> cases[] = {
      {"Student 07", Set::className},  // leading zeros: class name 7
      {"Student 3", Set::className},
      {"Student -2", Set::className},  // a sign is part of a decimal integer
      {"Student +4", Set::className},
      {"Student ", Set::other},        // nothing after the blank
      {"Student A", Set::other},
      {"Student 3b", Set::other},
      {"Student  3", Set::other},      // two blanks
      {"Student 99999999999999999999", Set::other},  // no integer that size
      {"student 3", Set::other},
      {"S3L5", Set::letterBox},
      {"S03L1", Set::letterBox},
      {"S3L", Set::other},
      {"SL5", Set::other},
      {"S3L5x", Set::other},
      {"Śląsk", Set::other},
      {"Ζωή", Set::other},
  };
  // Fields are pushed in table order, so one index serves the table, the fields and the index
  // lists that come back.
  std::vector<forms::FormFieldItem> fields;
  for (const auto& [name, set] : cases) fields.push_back(item(name));
  const app::InspectorFieldSets sets = app::inspectorFieldSets(fields);
  // Filled in ascending order, so the comparisons below also require the sets to keep the fields'
  // order: class names are 0 to 3, others 4 to 9 and 12 to 16, and two letter boxes are counted.
  std::vector<int> classNames, others;
  int letterBoxes = 0;
  for (int index = 0; index < int(std::size(cases)); ++index) {
    SCOPED_TRACE(cases[index].first.toStdString());
    const Set set = cases[index].second;
    // Comparing with a bool checks both directions: a name that belongs to another set must be
    // refused, not merely left unchecked.
    EXPECT_EQ(app::isClassNameItem(fields[std::size_t(index)]), set == Set::className);
    EXPECT_EQ(app::isLetterBoxItem(fields[std::size_t(index)]), set == Set::letterBox);
    if (set == Set::className) classNames.push_back(index);
    if (set == Set::other) others.push_back(index);
    if (set == Set::letterBox) ++letterBoxes;
  }
  EXPECT_EQ(sets.classNameIndices, classNames);
  EXPECT_EQ(sets.otherFieldIndices, others);
  EXPECT_EQ(sets.letterBoxCount, letterBoxes);
}

TEST(InspectorFieldSets, ClassNameFillsItsExistingLetterBoxes) {
  std::vector<forms::FormFieldItem> fields = {item("Student 3"), item("Student 4"), item("Notes")};
  // Leaves a gap inside the filled range at box 5, and adds boxes 25 and 26 past its end.
  for (int box = 1; box <= 26; ++box)
    if (box != 5) fields.push_back(item(QStringLiteral("S3L%1").arg(box)));
  fields.push_back(item("S4L1"));

  struct Case {
    QString value;
    std::map<int, QString> boxes;  // box number to character; every other existing box of 1-24 gets ""
  };
  const Case cases[] = {
      {"Ann", {{1, "A"}, {2, "n"}, {3, "n"}}},
      {"", {}},
      {"Łucja Żak", {{1, "Ł"}, {2, "u"}, {3, "c"}, {4, "j"}, {6, " "}, {7, "Ż"}, {8, "a"}, {9, "k"}}},
      {"Ελένη", {{1, "Ε"}, {2, "λ"}, {3, "έ"}, {4, "ν"}}},
      // Longer than the boxes: the first 24 characters; box 5 is not a field and gets nothing.
      {"Abcdefghijklmnopqrstuvwxyz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    // The new value comes from the first argument; the "Student 3" in the list is still empty.
    const forms::FieldValues values = app::filledValues(item("Student 3", c.value), fields);
    EXPECT_EQ(values.at("Student 3"), c.value);
    EXPECT_FALSE(values.contains("S3L5"));
    EXPECT_FALSE(values.contains("S3L25"));
    EXPECT_FALSE(values.contains("S4L1"));
    EXPECT_FALSE(values.contains("Student 4"));
    // The class name itself plus 23 boxes. The exact size also rules out names not asked for
    // above, such as S3L26 or "Notes".
    EXPECT_EQ(values.size(), 1u + 23u);  // boxes 1 to 24 but 5
    for (int box = 1; box <= 24; ++box) {
      if (box == 5) continue;
      const QString name = QStringLiteral("S3L%1").arg(box);
      // A box without a character must still be present with an empty string, or an older, longer
      // name would leave letters behind. The character due in missing box 5 is dropped, not moved
      // along: in "Łucja Żak" that is the "a", and box 6 gets the blank.
      QString expected = c.boxes.contains(box) ? c.boxes.at(box) : QString();
      // The length picks out the alphabet case, so its boxes need no listing: box 6 expects "f",
      // box 24 "x", and "y" and "z" go nowhere. Another 26-character value would take this branch
      // too.
      if (c.value.size() == 26) expected = c.value.mid(box - 1, 1);
      EXPECT_EQ(values.at(name), expected) << name.toStdString();
    }
  }
  // Any other field fills only itself.
  EXPECT_EQ(app::filledValues(item("Notes", "x"), fields), (forms::FieldValues{{"Notes", "x"}}));
  EXPECT_EQ(app::filledValues(item("S3L1", "x"), fields), (forms::FieldValues{{"S3L1", "x"}}));
}

TEST(FormTextChoices, SliderPositionsStoreAndShowSizes) {
  // Below 7 the stored size is 0, shown as "Auto". From 7 on the position is stored unchanged and
  // only the label drops the fraction: 12.99 stays 12.99 but reads "12 pt".
  const struct {
    double position;
    double stored;
    const char* label;
  } cases[] = {
      {0, 0, "Auto"},   {6.9, 0, "Auto"},  {6.99, 0, "Auto"},     {7, 7, "7 pt"},
      {12.6, 12.6, "12 pt"}, {12.99, 12.99, "12 pt"}, {48, 48, "48 pt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(app::storedFontSize(c.position), c.stored);
    EXPECT_EQ(app::fontSizeLabel(app::storedFontSize(c.position)), c.label);
  }
  // Sizes from a file that no slider gives.
  EXPECT_EQ(app::fontSizeLabel(std::numeric_limits<double>::quiet_NaN()), "Auto");
  // Neither NaN nor infinity has an integer value, and converting one is undefined in C++, so the
  // label has to settle them before it cuts off a fraction.
  EXPECT_EQ(app::fontSizeLabel(std::numeric_limits<double>::infinity()), "Auto");
  EXPECT_EQ(app::fontSizeLabel(72.5), "72 pt");
}

TEST(FormTextChoices, OnlyFontsTheComputerHasAreOfferedButHelveticaAlways) {
  const struct {
    std::set<std::string> installed;
    std::vector<QString> offered;
  } cases[] = {
      {{}, {"Helvetica"}},
      {{"Georgia", "Arial", "Zapfino"}, {"Helvetica", "Arial", "Georgia"}},
      {{"Helvetica", "Courier"}, {"Helvetica", "Courier"}},
      {{"Helvetica", "Arial", "Andika", "Noteworthy", "Marker Felt", "Chalkboard SE", "Comic Sans MS",
        "Times New Roman", "Courier", "Georgia"},
       {"Helvetica", "Arial", "Andika", "Noteworthy", "Marker Felt", "Chalkboard SE", "Comic Sans MS",
        "Times New Roman", "Courier", "Georgia"}},
  };
  for (const auto& c : cases) {
    // The lambda stands in for the font lookup, which keeps these cases independent of the
    // computer. Zapfino is installed in one case yet not offered, and the full case shows the
    // list's own order, not the alphabetical order of the set.
    EXPECT_EQ(app::offeredFontNames([&](const std::string& name) { return c.installed.contains(name); }), c.offered);
  }
  // On this computer: every name offered but Helvetica is one the font service finds at 12 points.
  const std::vector<QString>& offered = app::offeredFontNames();
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "Helvetica");
  for (const QString& name : offered) {
    if (name == "Helvetica") continue;
    EXPECT_TRUE(text::FontService::fontNamed(name.toStdString(), 12)) << name.toStdString();
  }
  // The loop above shows that offered names are found; this one adds that a known name that is
  // found is also offered.
  for (const char* name : app::kFormTextFontNames) {
    const bool found = text::FontService::fontNamed(name, 12).has_value();
    EXPECT_EQ(found || std::string_view(name) == "Helvetica",
              std::find(offered.begin(), offered.end(), QString(name)) != offered.end())
        << name;
  }
}

}  // namespace
