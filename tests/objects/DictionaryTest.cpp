/*
 * Pins down the byte-level scanner for PDF values and dictionaries with small literal inputs and
 * exact results. The tests start with finding where a value ends, go on to rewriting and visiting
 * dictionary entries, and finish with lookups by key. Results are compared as text, so spacing and
 * comments in the output are part of what is fixed here. Malformed input has its own expected
 * result in most groups, since callers depend on what is returned then.
 */
#include <gtest/gtest.h>

#include "objects/ByteLiterals.h"
#include "objects/Dictionary.h"

namespace objects {
namespace {

using testing::b;
using testing::text;

// The result is the offset just past the value. A result equal to `from` means that no value
// starts there, as at ">>", "]" or a blank, so callers must skip whitespace first. No result means
// that the value has no end, or that `from` is not inside the buffer. "12 0 R/Next" is one
// reference ending at 6, but in "12 0 Rx" the R is part of a longer word, so only the number 12 is
// taken, ending at 2.
TEST(Dictionary, ValueEndOfEachKindOfValue) {
  struct Case {
    std::string buffer;
    std::int64_t from;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {"12 0 R/Next", 0, 6},
      {"12 0 R>>", 0, 6},
      {"12 0 R", 0, 6},
      {"12 % c\n 0 R ", 0, 11},
      {"12 0 Rx", 0, 2},
      {"12 0 R)", 0, 2},
      {"12 0 obj", 0, 2},
      {"1.5 /A", 0, 3},
      {"true/A", 0, 4},
      {"/Type/Annot", 0, 5},
      {"/Type/Annot", 5, 11},
      {">>", 0, 0},
      {"]", 0, 0},
      {" x", 0, 0},
      {"<< /A (x>>) >>", 0, 14},
      {"<< /A <41>>>", 0, 12},
      {"[1 [2] (]) 3]", 0, 13},
      {"<< /A 1", 0, std::nullopt},
      {"<414243> rest", 0, 8},
      {"(a(b)c) rest", 0, 7},
      {"(open", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"x", 3, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(valueEnd(b(c.buffer), c.from), c.expected) << c.buffer << " @" << c.from;
}

// Brackets inside a string do not count: in "[ (]) [ ] ]" the "]" within the parentheses is passed
// over, the inner pair is matched, and the end is 11, the whole length.
TEST(Dictionary, BalancedEndStepsOverStringsAndNesting) {
  EXPECT_EQ(balancedEnd(b("<< /A << /B 1 >> >> tail"), 0, "<<", ">>"), 19);
  EXPECT_EQ(balancedEnd(b("[ (]) [ ] ]"), 0, "[", "]"), 11);
  // An unterminated literal string is taken as ordinary bytes.
  EXPECT_EQ(balancedEnd(b("[ ( ]"), 0, "[", "]"), 5);
  // The inner "]" only brings the depth from two to one, so there is no end to report.
  EXPECT_EQ(balancedEnd(b("[ [ ]"), 0, "[", "]"), std::nullopt);
}

TEST(Dictionary, ManyUnterminatedStringsDoNotMakeAWalkQuadratic) {
  // Each "(" would scan to the end of the buffer; the walk gives up after a few instead.
  const std::string value = "[" + std::string(200000, '(') + "]";
  // The closing "]" is there, and a short "[ ( ]" does have a balanced end, so the missing result
  // shows that the walk stopped early. No time is measured: a walk that rescans would take about
  // 200000 * 200000 / 2 steps, and the test would just become very slow.
  EXPECT_EQ(valueEnd(b(value), 0), std::nullopt);
  std::string lessThans = "<<";
  for (int k = 0; k < 200000; ++k) lessThans += " <";
  EXPECT_EQ(valueEnd(b(lessThans), 0), std::nullopt);
}

// The transform's answer has three meanings: nothing keeps the entry's own bytes, empty bytes drop
// the entry, and other bytes become the new value. Kept entries keep their spacing, hence
// "/Type/Annot" without a blank. A key that is not in the dictionary is not added, as "<<>>"
// shows.
TEST(Dictionary, RewriteDictionaryReplacesDropsAndKeepsEntries) {
  const Bytes annot = b("<</Type/Annot/V (x)>>");
  const auto replaceV = [](std::optional<Bytes> replacement) {
    return [replacement](const std::string& key, std::int64_t, std::int64_t, ByteView) -> std::optional<Bytes> {
      return key == "V" ? replacement : std::nullopt;
    };
  };
  EXPECT_EQ(text(rewriteDictionary(annot, replaceV(b("(y)")))), "<< /Type/Annot /V (y) >>");
  EXPECT_EQ(text(rewriteDictionary(annot, replaceV(Bytes{}))), "<< /Type/Annot >>");
  // Whitespace at the end of the replacement is trimmed, so it does not double the blank before
  // the closing ">>".
  EXPECT_EQ(text(rewriteDictionary(annot, replaceV(b("(y) ")))), "<< /Type/Annot /V (y) >>");
  EXPECT_EQ(text(rewriteDictionary(b("<<>>"), replaceV(b("1")))), "<< >>");
}

// Only the first dictionary is rewritten; the ">>" in the stream data after it is plain content. A
// comment after a value is lost, but one between a key and its value stays, since it lies inside
// the bytes kept for that entry.
TEST(Dictionary, RewriteDictionaryCopiesWhatSurroundsTheDictionary) {
  const Bytes object = b("5 0 obj << /A 1 >> stream\nDATA>>\nendstream");
  const auto none = [](const std::string&, std::int64_t, std::int64_t, ByteView) -> std::optional<Bytes> {
    return std::nullopt;
  };
  EXPECT_EQ(text(rewriteDictionary(object, none)), "5 0 obj << /A 1 >> stream\nDATA>>\nendstream");
  EXPECT_EQ(text(rewriteDictionary(b("<< /A 1 % note\n /B % between\n 2 >>"), none)), "<< /A 1 /B % between\n 2 >>");
  EXPECT_EQ(text(rewriteDictionary(b("no dictionary"), none)), "no dictionary");
}

// Rewriting is all or nothing. The transform replaces /A by 9, yet the input comes back unchanged
// because a later part cannot be read. The transform has already run for /A by then, so its side
// effects remain, and a lookup of /A still finds 1.
TEST(Dictionary, RewriteDictionaryReturnsMalformedInputUnchangedAfterVisitingWhatItRead) {
  for (const std::string input : {"<< /A 1 2 >>", "<< /A 1  % no end", "<< /A 1 /B (open >>"}) {
    std::vector<std::string> seen;
    const auto record = [&](const std::string& key, std::int64_t, std::int64_t, ByteView) -> std::optional<Bytes> {
      seen.push_back(key);
      return b("9");
    };
    EXPECT_EQ(text(rewriteDictionary(b(input), record)), input);
    EXPECT_EQ(seen, std::vector<std::string>{"A"}) << input;
    EXPECT_EQ(dictionaryValue("A", b(input)), b("1")) << input;
  }
}

// An error thrown by the transform reaches the caller; it is not treated like malformed input,
// which would return the bytes unchanged.
TEST(Dictionary, RewriteDictionaryPassesOnTheTransformsError) {
  const auto fail = [](const std::string&, std::int64_t, std::int64_t, ByteView) -> std::optional<Bytes> {
    throw std::runtime_error("stop");
  };
  EXPECT_THROW(rewriteDictionary(b("<< /A 1 >>"), fail), std::runtime_error);
}

// Returning a value, even the same one, makes the entry be written anew as key, blank, value. The
// inside of the value is left alone: "[2  3]" keeps its two blanks and "<</D 4>>" its tight form.
TEST(Dictionary, RewriteDictionaryValuesNormalisesWhenEveryValueIsReturned) {
  const auto same = [](const Bytes& value) -> std::optional<Bytes> { return value; };
  EXPECT_EQ(text(rewriteDictionaryValues(b("x <</A 1/B[2  3]\n/C<</D 4>>>> y"), same)),
            "x << /A 1 /B [2  3] /C <</D 4>> >> y");
}

// A repeated key is reported each time, and entries of a nested dictionary appear only within
// their parent's value. The return value tells whether the closing ">>" was reached; on false, the
// entries before the fault have already been passed to the visitor.
TEST(Dictionary, VisitDictionaryEntriesSeesEachEntryInOrder) {
  struct Case {
    std::string input;
    std::vector<std::pair<std::string, std::string>> entries;
    bool complete;
  };
  const std::vector<Case> cases = {
      {"5 0 obj <</T(a)/Kids[1 0 R 2 0 R]/AP<</N 7 0 R>>/T (b)>> stream", {{"T", "(a)"}, {"Kids", "[1 0 R 2 0 R]"},
                                                                          {"AP", "<</N 7 0 R>>"}, {"T", "(b)"}}, true},
      {"<< /A 1 % note\n /B /Name >>", {{"A", "1"}, {"B", "/Name"}}, true},
      {"<<>>", {}, true},
      {"no dictionary", {}, false},
      {"<< /A 1 2 >>", {{"A", "1"}}, false},
      {"<< /A 1 /B (open >>", {{"A", "1"}}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> seen;
    const bool complete = visitDictionaryEntries(b(c.input), [&](std::string_view key, ByteView value) {
      seen.emplace_back(key, text(Bytes(value.begin(), value.end())));
    });
    EXPECT_EQ(complete, c.complete) << c.input;
    EXPECT_EQ(seen, c.entries) << c.input;
  }
}

// The last of two equal keys wins, nested dictionaries are not searched, and a key has to match in
// full, so "Kid" does not find /Kids. Keys are compared as written in the file: "X#20" is found
// under that spelling, without decoding the escape.
TEST(Dictionary, KeyLookups) {
  struct Case {
    std::string key;
    std::string buffer;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"A", "<< /A 1 /A 2 >>", "2"},
      {"Root", "<< /Pages << /Root 3 0 R >> >>", std::nullopt},
      {"Pages", "<< /Pages << /Root 3 0 R >> >>", "<< /Root 3 0 R >>"},
      {"ID", "trailer\n<</ID [<01><02>]>>", "[<01><02>]"},
      {"Type", "<</Type/Page>>", "/Page"},
      {"K", "<< /K(a)/L 1 >>", "(a)"},
      {"Kids", "<< /Kids[1 0 R] >>", "[1 0 R]"},
      {"Kid", "<< /Kids[1 0 R] >>", std::nullopt},
      {"X#20", "<< /X#20 5 >>", "5"},
  };
  for (const auto& c : cases) {
    const auto value = dictionaryValue(c.key, b(c.buffer));
    EXPECT_EQ(value ? std::optional<std::string>(text(*value)) : std::nullopt, c.value) << c.key << " in " << c.buffer;
  }
}

// A reference is not an integer, so an indirect /Length gives nothing and the caller has to
// resolve it. The other way round is looser: referenceValue() also accepts the plain number 25, so
// a result does not prove that the value was a reference.
TEST(Dictionary, IntegerAndReferenceValues) {
  EXPECT_EQ(integerValue("Size", b("<< /Size 25 >>")), 25);
  EXPECT_EQ(integerValue("P", b("<< /P -1028 >>")), -1028);
  EXPECT_EQ(integerValue("Length", b("<< /Length 12 0 R >>")), std::nullopt);
  EXPECT_EQ(integerValue("Size", b("<< /Size 2.0 >>")), std::nullopt);
  EXPECT_EQ(integerValue("Size", b("<< /Size >>")), std::nullopt);
  EXPECT_EQ(referenceValue("Root", b("<< /Root 1 0 R >>")), 1);
  EXPECT_EQ(referenceValue("Root", b("<< /Root 25 >>")), 25);
  EXPECT_EQ(referenceValue("Root", b("<< /Root 1\t0 R >>")), std::nullopt);
  EXPECT_EQ(referenceValue("Root", b("<< /Root [1 0 R] >>")), std::nullopt);
  EXPECT_EQ(referenceValue("Root", b("<< /Root 1\r\n0 R >>")), 1);
}

// A number that does not begin a reference is passed over: in "3 0 R 5 7 0 R" the 5 is skipped and
// 7 is still found. References in nested arrays are collected into the same flat list.
TEST(Dictionary, ReferenceIDs) {
  using IDs = std::vector<std::int64_t>;
  EXPECT_EQ(referenceIDs(b("[3 0 R 7 0 R]")), (IDs{3, 7}));
  EXPECT_EQ(referenceIDs(b("[3 0 R 5 7 0 R]")), (IDs{3, 7}));
  EXPECT_EQ(referenceIDs(b("[3 0]")), IDs{});
  EXPECT_EQ(referenceIDs(b("[3\n0\nR[4 0 R]]")), (IDs{3, 4}));
}

}  // namespace
}  // namespace objects
