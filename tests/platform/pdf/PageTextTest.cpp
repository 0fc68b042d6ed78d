#include <gtest/gtest.h>

#include "AnnotationFixtures.h"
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

}  // namespace
