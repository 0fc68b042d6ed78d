// Picking characters of a page's text with a point: the nearest character, the caret between characters,
// and widening to words and lines.

#include <gtest/gtest.h>

#include "TestDocuments.h"
#include "platform/pdf/Page.h"
#include "platform/ui/TextHit.h"

namespace {

struct TextHitFixture : ::testing::Test {
  void SetUp() override {
    uitest::FixturePage fixture;
    fixture.runs = {{100, 700, 20, "one two  three"}, {100, 600, 20, "four"}};
    document = uitest::makeDocument({fixture});
    text = document->page(0)->text();
    ASSERT_EQ(text->characters().size(), 18u);
  }
  // The centre of character i, moved along x by a fraction of its width.
  gfx::Point at(int i, double fraction = 0) const {
    const gfx::Rect& box = text->characters()[size_t(i)].box;
    return {box.midX() + fraction * box.width, box.midY()};
  }
  std::string range(std::pair<int, int> r) const { return text->text(r.first, r.second); }

  std::shared_ptr<pdf::Document> document;
  std::shared_ptr<const pdf::PageText> text;
};

TEST_F(TextHitFixture, NearestCharacterAndCaret) {
  EXPECT_EQ(ui::characterNearest(*text, at(4)), 4);
  EXPECT_EQ(ui::caretNearest(*text, at(4, -0.2)), 4);
  EXPECT_EQ(ui::caretNearest(*text, at(4, 0.2)), 5);
  // Far left of a line is its start; far right its end; below everything, the last line.
  EXPECT_EQ(ui::caretNearest(*text, {10, 705}), 0);
  EXPECT_EQ(ui::caretNearest(*text, {590, 705}), 14);
  EXPECT_EQ(ui::caretNearest(*text, {140, 100}), 18);
  EXPECT_EQ(ui::characterNearest(*text, {101, 612}), 14);
}

struct WidenCase {
  int begin, end;
  ui::SelectionGranularity granularity;
  const char* expected;
};

class Widening : public TextHitFixture, public ::testing::WithParamInterface<WidenCase> {};

TEST_P(Widening, TakesWholeWordsOrLines) {
  const WidenCase& c = GetParam();
  EXPECT_EQ(range(ui::widenRange(*text, c.begin, c.end, c.granularity)), c.expected);
}

using G = ui::SelectionGranularity;
INSTANTIATE_TEST_SUITE_P(
    Ranges, Widening,
    ::testing::Values(WidenCase{5, 6, G::characters, "w"}, WidenCase{5, 6, G::words, "two"},
                      WidenCase{1, 6, G::words, "one two"}, WidenCase{3, 4, G::words, " "},
                      WidenCase{8, 9, G::words, " "}, WidenCase{12, 16, G::words, "three\nfour"},
                      WidenCase{5, 6, G::lines, "one two  three"}, WidenCase{12, 16, G::lines, "one two  three\nfour"},
                      WidenCase{7, 7, G::words, ""}, WidenCase{-3, 99, G::characters, "one two  three\nfour"}));

}  // namespace
