#include <gtest/gtest.h>

#include "AnnotationFixtures.h"
#include "Fixtures.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"

namespace {

class PageTextTest : public ::testing::TestWithParam<int> {};

// Character boxes are in user space whatever the page's /Rotate says.
TEST_P(PageTextTest, CharactersAndLinesInReadingOrderWithBoxesInUserSpace) {
  auto document = annotest::open(annotest::textPdf({{"Hello World", "Second line"}}, GetParam()));
  const auto text = document->page(0)->text();
  ASSERT_EQ(text->lines().size(), 2u);
  EXPECT_EQ(text->text(0, static_cast<int>(text->characters().size())), "Hello World\nSecond line");

  const auto& first = text->characters().front();
  EXPECT_EQ(first.code, U'H');
  EXPECT_NEAR(first.box.minX(), 72, 0.5);
  EXPECT_LT(first.box.minY(), 720);
  EXPECT_GT(first.box.maxY(), 727);
  EXPECT_LT(first.box.maxY(), 735);
  const auto& secondLine = text->lines()[1];
  EXPECT_NEAR(secondLine.bounds.minX(), 72, 0.5);
  EXPECT_LT(secondLine.bounds.minY(), 706);
  EXPECT_GT(secondLine.bounds.maxY(), 706);
  EXPECT_EQ(text->characters()[secondLine.begin].line, 1);
}

INSTANTIATE_TEST_SUITE_P(Rotations, PageTextTest, ::testing::Values(0, 90, 180, 270));

TEST(PageTextTest, AnnotationsAreNotPageText) {
  auto document = annotest::open(annotest::textPdf({{"Body"}}));
  auto box = pdf::Annotation::create("FreeText", gfx::Rect::fromEdges(72, 500, 200, 530));
  box->setContents("Box text");
  document->page(0)->annotations().add(box);
  auto reopened = annotest::open(document->write());
  const auto text = reopened->page(0)->text();
  EXPECT_EQ(text->text(0, static_cast<int>(text->characters().size())), "Body");
}

TEST(PageTextTest, TheTextOfARangeIsClampedToThePage) {
  auto document = annotest::open(annotest::textPdf({{"abc", "de"}}));
  const auto text = document->page(0)->text();
  EXPECT_EQ(text->text(-5, 100), "abc\nde");
  EXPECT_EQ(text->text(2, 4), "c\nd");
  EXPECT_EQ(text->text(4, 2), "");
  EXPECT_EQ(document->page(0)->text(), text);  // kept by the page
}

// Characters of one line need not share their y edges: a slanted line climbs, a larger size reaches higher.
// Each keeps its own box, so the characters of every line add up to exactly the line's bounds.
TEST(PageTextTest, EveryCharacterKeepsItsOwnBoxWhereALineIsSlantedOrMixesSizes) {
  const std::string content =
      "BT /F1 12 Tf 0.866 0.5 -0.5 0.866 72 600 Tm (Slanted) Tj ET\n"
      "BT /F1 12 Tf 72 400 Td (Small) Tj /F1 24 Tf (Big) Tj ET\n"
      "BT /F1 12 Tf 72 300 Td (Level) Tj ET";
  auto document = annotest::open(pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  }));
  const auto text = document->page(0)->text();
  ASSERT_EQ(text->lines().size(), 3u);
  EXPECT_EQ(text->text(0, int(text->characters().size())), "Slanted\nSmallBig\nLevel");
  const auto characters = text->characters();
  for (int l = 0; l < 3; ++l) {
    const pdf::TextLine& line = text->lines()[size_t(l)];
    gfx::Rect united = characters[size_t(line.begin)].box;
    for (int i = line.begin; i < line.end; ++i) {
      EXPECT_EQ(characters[size_t(i)].line, l);
      united = united.united(characters[size_t(i)].box);
    }
    EXPECT_EQ(united, line.bounds) << "line " << l;
  }
  for (int i = 1; i < 7; ++i) EXPECT_GT(characters[size_t(i)].box.minY(), characters[size_t(i - 1)].box.minY() + 1);
  const int big = text->lines()[1].begin + 5;
  EXPECT_GT(characters[size_t(big)].box.maxY(), characters[size_t(big - 1)].box.maxY() + 5);
  EXPECT_EQ(characters[size_t(text->lines()[2].begin)].box.minY(), characters.back().box.minY());
}

// Words read off a scan become text: a space between the words of a line, each word's characters sharing its
// box in the reading direction, whichever way the page is turned.
TEST(PageTextTest, WordsBecomeLinesOfCharactersAlongTheReadingDirection) {
  using Word = pdf::PageText::Word;
  struct Case {
    const char* name;
    gfx::Point direction;
    std::vector<std::vector<Word>> lines;
    gfx::Rect firstCharacter;
  };
  const Case cases[] = {
      {"upright",
       {1, 0},
       {{{"Zażółć", {100, 700, 60, 12}}, {"gęślą", {170, 700, 50, 12}}}, {{"Ελλάδα", {100, 680, 60, 12}}}},
       {100, 700, 10, 12}},
      {"turned a quarter (reads up the page)",
       {0, 1},
       {{{"Zażółć", {300, 100, 12, 60}}, {"gęślą", {300, 170, 12, 50}}}, {{"Ελλάδα", {280, 100, 12, 60}}}},
       {300, 100, 12, 10}},
      {"upside down (reads right to left)",
       {-1, 0},
       {{{"Zażółć", {400, 100, 60, 12}}, {"gęślą", {330, 100, 50, 12}}}, {{"Ελλάδα", {400, 120, 60, 12}}}},
       {450, 100, 10, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = pdf::PageText::fromWords(c.lines, c.direction);
    ASSERT_EQ(text->lines().size(), 2u);
    EXPECT_EQ(text->text(0, int(text->characters().size())), "Zażółć gęślą\nΕλλάδα");
    const auto first = text->characters()[0];
    EXPECT_NEAR(first.box.x, c.firstCharacter.x, 1e-3);
    EXPECT_NEAR(first.box.y, c.firstCharacter.y, 1e-3);
    EXPECT_NEAR(first.box.width, c.firstCharacter.width, 1e-3);
    EXPECT_NEAR(first.box.height, c.firstCharacter.height, 1e-3);
    // The space lies between the two words; the second line starts on its own.
    const auto space = text->characters()[6];
    EXPECT_EQ(space.code, U' ');
    EXPECT_EQ(text->characters()[13].line, 1);
    const gfx::Rect second = c.lines[0][1].box;
    EXPECT_TRUE(text->lines()[0].bounds.contains(gfx::Point{second.x + second.width / 2, second.y + second.height / 2}));
  }
  // Empty words and lines leave nothing behind.
  const auto empty = pdf::PageText::fromWords({{{"", {0, 0, 5, 5}}}, {}});
  EXPECT_TRUE(empty->lines().empty());
  EXPECT_TRUE(empty->characters().empty());
}

// Text put in place of the page's own is what selection and search see, until the page's own comes back.
TEST(PageTextTest, ReplacedTextStandsInForThePagesOwn) {
  auto document = annotest::open(annotest::textPdf({{"Body"}}));
  auto page = document->page(0);
  page->replaceText(pdf::PageText::fromWords({{{"Skan", {72, 600, 40, 12}}}}));
  EXPECT_TRUE(page->hasReplacedText());
  EXPECT_EQ(page->text()->text(0, 4), "Skan");
  EXPECT_EQ(page->ownText()->text(0, 4), "Body");
  page->replaceText(nullptr);
  EXPECT_EQ(page->text()->text(0, 4), "Body");
}

}  // namespace
