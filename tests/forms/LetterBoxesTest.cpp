/*
 * Checks how a student's name is spread over single-letter form fields. The number is read from a
 * field called "Student n", the boxes are then addressed as SnL1, SnL2 and so on, and each
 * existing box receives one character or an empty string. The result also holds the student field
 * itself with its full value. The two name patterns are tested first, since the expansion can only
 * be as strict as they are.
 */
#include "forms/LetterBoxes.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

// One name with the student and box number it should give; nullopt means that the name is no
// letter box.
struct LetterBoxCase {
  QString name;
  std::optional<std::pair<std::int64_t, std::int64_t>> parsed;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failures then show the field name instead of raw bytes.
void PrintTo(const LetterBoxCase& row, std::ostream* os) { *os << '"' << row.name.toStdString() << '"'; }


// Empty because the parser needs no set-up; it only carries the row as its parameter.
class ParseLetterBoxName : public ::testing::TestWithParam<LetterBoxCase> {};

TEST_P(ParseLetterBoxName, RecognisesOnlyTheExactPattern) {
  EXPECT_EQ(parseLetterBoxName(GetParam().name), GetParam().parsed) << GetParam().name.toStdString();
}

using Pair = std::pair<std::int64_t, std::int64_t>;

// Signs and leading zeros are accepted, so S01L002 and S1L2 give the same pair. INT64_MAX is the
// last number that parses, and one more gives nullopt rather than wrapping round. Letter case,
// spaces and digits outside ASCII are all decisive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLetterBoxName,
    ::testing::Values(LetterBoxCase{"S1L2", Pair{1, 2}}, LetterBoxCase{"S12L24", Pair{12, 24}},
                      LetterBoxCase{"S01L002", Pair{1, 2}}, LetterBoxCase{"S+1L-2", Pair{1, -2}},
                      LetterBoxCase{"S9223372036854775807L1", Pair{INT64_MAX, 1}},
                      LetterBoxCase{"S9223372036854775808L1", std::nullopt}, LetterBoxCase{"s1L2", std::nullopt},
                      LetterBoxCase{"S1l2", std::nullopt}, LetterBoxCase{"SL2", std::nullopt},
                      LetterBoxCase{"S1L", std::nullopt}, LetterBoxCase{"S1L2L3", std::nullopt},
                      LetterBoxCase{"S1 L2", std::nullopt}, LetterBoxCase{"SxL2", std::nullopt},
                      LetterBoxCase{"S1L+", std::nullopt}, LetterBoxCase{"", std::nullopt},
                      LetterBoxCase{"S", std::nullopt}, LetterBoxCase{"Student 1", std::nullopt},
                      LetterBoxCase{QString::fromUtf8("S\xD9\xA1L2"), std::nullopt}));  // an Arabic-Indic one

// The same kind of row for student fields, with a single number.
struct StudentCase {
  QString name;
  std::optional<std::int64_t> number;
};
void PrintTo(const StudentCase& row, std::ostream* os) { *os << '"' << row.name.toStdString() << '"'; }


class StudentNumber : public ::testing::TestWithParam<StudentCase> {};

TEST_P(StudentNumber, RecognisesOnlyTheExactPattern) {
  EXPECT_EQ(studentNumber(GetParam().name), GetParam().number) << GetParam().name.toStdString();
}

// Exactly one space must separate the word from the number and nothing may follow, so a doubled or
// trailing space is enough to be refused. "Student 007" and "Student 7" both mean 7.
INSTANTIATE_TEST_SUITE_P(Cases, StudentNumber,
                         ::testing::Values(StudentCase{"Student 7", 7}, StudentCase{"Student 007", 7},
                                           StudentCase{"Student -3", -3}, StudentCase{"Student +4", 4},
                                           StudentCase{"Student 7a", std::nullopt}, StudentCase{"Student", std::nullopt},
                                           StudentCase{"Student ", std::nullopt}, StudentCase{"student 7", std::nullopt},
                                           StudentCase{"Student  7", std::nullopt}, StudentCase{"Student 7 ", std::nullopt},
                                           StudentCase{"S1L2", std::nullopt}));

// Stands in for the names of the boxes a form has. Both ends are included, so 1 to 24 gives 24
// names.
std::set<QString> boxesOfStudent(int student, int from, int to) {
  std::set<QString> names;
  for (int box = from; box <= to; ++box) names.insert(QStringLiteral("S%1L%2").arg(student).arg(box));
  return names;
}

// Adds the boxes that should be cleared. emplace leaves an existing entry alone, so an overlapping
// range can't wipe out an expected letter.
FieldValues withEmptyBoxes(FieldValues values, int student, int from, int to) {
  for (int box = from; box <= to; ++box) values.emplace(QStringLiteral("S%1L%2").arg(student).arg(box), QString());
  return values;
}

TEST(ExpandLetterBoxes, SpreadsOneCharacterPerBoxAndClearsTheRest) {
  // Three letters and 21 empty boxes, 4 to 24, plus the field itself make 25 entries.
  const FieldValues expected = withEmptyBoxes({{"Student 3", "Bob"}, {"S3L1", "B"}, {"S3L2", "o"}, {"S3L3", "b"}}, 3, 4, 24);
  EXPECT_EQ(expandLetterBoxes("Student 3", "Bob", boxesOfStudent(3, 1, 24)), expected);
}

TEST(ExpandLetterBoxes, WritesOnlyBoxesThatExist) {
  // The third letter has no box and is dropped, but the student field keeps the whole name.
  const FieldValues expected = {{"Student 3", "Bob"}, {"S3L1", "B"}, {"S3L2", "o"}};
  EXPECT_EQ(expandLetterBoxes("Student 3", "Bob", boxesOfStudent(3, 1, 2)), expected);
}

TEST(ExpandLetterBoxes, UsesTheStudentNumberNotItsSpelling) {
  std::set<QString> existing = boxesOfStudent(7, 1, 24);
  // This box is spelled like the field, yet must stay untouched: box names are built from the
  // number 7.
  existing.insert("S007L1");
  const FieldValues result = expandLetterBoxes("Student 007", "Al", existing);
  EXPECT_EQ(result.at("S7L1"), "A");
  EXPECT_EQ(result.at("S7L2"), "l");
  EXPECT_FALSE(result.contains("S007L1"));
}

TEST(ExpandLetterBoxes, CountsSpacesAndStopsAfterTwentyFourBoxes) {
  // Thirty boxes exist, so the stop at 24 below comes from the expansion's own limit and not from
  // missing boxes.
  std::set<QString> existing = boxesOfStudent(1, 1, 30);
  FieldValues spaced = expandLetterBoxes("Student 1", "Ann Lee", existing);
  // The space uses up the fourth box, which moves "Lee" to boxes 5 to 7.
  EXPECT_EQ(spaced.at("S1L4"), " ");
  EXPECT_EQ(spaced.at("S1L7"), "e");

  const QString thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  FieldValues truncated = expandLetterBoxes("Student 1", thirty, existing);
  EXPECT_EQ(truncated.at("Student 1"), thirty);
  EXPECT_EQ(truncated.at("S1L24"), "X");
  EXPECT_FALSE(truncated.contains("S1L25"));
  // The field itself and 24 boxes; X is the 24th letter of the alphabet.
  EXPECT_EQ(truncated.size(), 25u);
}

TEST(ExpandLetterBoxes, EmptyValueClearsEveryBox) {
  // The boxes must be present with empty strings. Leaving them out of the result would not say
  // that old letters have to go.
  const FieldValues expected = withEmptyBoxes({{"Student 2", ""}}, 2, 1, 24);
  EXPECT_EQ(expandLetterBoxes("Student 2", "", boxesOfStudent(2, 1, 24)), expected);
}

TEST(ExpandLetterBoxes, OneBoxHoldsAWholeCharacter) {
  // The literal is split because d is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  const QString accented = QString::fromUtf8("e\xCC\x81" "d");           // e + combining acute, d
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80" "x");        // one character of two UTF-16 units
  const FieldValues first = expandLetterBoxes("Student 1", accented, boxesOfStudent(1, 1, 2));
  EXPECT_EQ(first.at("S1L1"), QString::fromUtf8("e\xCC\x81"));
  EXPECT_EQ(first.at("S1L2"), "d");
  const FieldValues second = expandLetterBoxes("Student 1", emoji, boxesOfStudent(1, 1, 2));
  EXPECT_EQ(second.at("S1L1"), QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(second.at("S1L2"), "x");
}

TEST(ExpandLetterBoxes, OtherFieldsGiveOnlyThemselves) {
  const FieldValues expected = {{"Teacher", "Ms Roe"}};
  EXPECT_EQ(expandLetterBoxes("Teacher", "Ms Roe", boxesOfStudent(1, 1, 24)), expected);
  // A letter box is not expanded again, although its name contains a student number.
  EXPECT_EQ(expandLetterBoxes("S1L1", "Q", boxesOfStudent(1, 1, 24)), (FieldValues{{"S1L1", "Q"}}));
}

TEST(ExpandLetterBoxes, NegativeStudentNumbersNameTheirBoxes) {
  // The minus sign is carried over into the box names, and only the two boxes passed in are
  // written.
  const FieldValues result = expandLetterBoxes("Student -3", "Zo", {"S-3L1", "S-3L2"});
  EXPECT_EQ(result, (FieldValues{{"Student -3", "Zo"}, {"S-3L1", "Z"}, {"S-3L2", "o"}}));
}

}  // namespace
}  // namespace forms
