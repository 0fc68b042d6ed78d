// The appearance streams written for new annotations draw in the same place in other readers as here.

#include <gtest/gtest.h>

#include "AnnotationFixtures.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"

namespace {

using annotest::Creator;

constexpr float kDpi = 72;
// Readers differ in anti-aliasing and stroke adjustment by about a pixel at each edge.
constexpr int kTolerance = 2;

void expectNear(const fz_irect& actual, const fz_irect& expected, const char* reader) {
  EXPECT_NEAR(actual.x0, expected.x0, kTolerance) << reader;
  EXPECT_NEAR(actual.y0, expected.y0, kTolerance) << reader;
  EXPECT_NEAR(actual.x1, expected.x1, kTolerance) << reader;
  EXPECT_NEAR(actual.y1, expected.y1, kTolerance) << reader;
}

class AnnotationAppearanceTest : public ::testing::TestWithParam<std::tuple<Creator, int>> {};

TEST_P(AnnotationAppearanceTest, MutoolAndPopplerDrawItWhereWeDo) {
  const auto& [creator, rotation] = GetParam();
  auto document = annotest::blankDocument(1, rotation);
  auto page = document->page(0);
  auto annotation = creator.make();
  page->annotations().add(annotation);
  const auto saved = document->write();

  const auto here = annotest::drawnHere(*page, kDpi).inkBounds();
  ASSERT_TRUE(here) << "nothing drawn";
  if (rotation == 0) {
    // Inside the annotation's rectangle (y down from the top of the 792-point page).
    const gfx::Rect r = annotation->bounds();
    EXPECT_GE(here->x0, r.minX() - 1);
    EXPECT_LE(here->x1, r.maxX() + 1);
    EXPECT_GE(here->y0, 792 - r.maxY() - 1);
    EXPECT_LE(here->y1, 792 - r.minY() + 1);
  }
  const auto mutool = annotest::drawnByMutool(saved, kDpi);
  const auto poppler = annotest::drawnByPoppler(saved, kDpi);
  if (!mutool || !poppler) GTEST_SKIP() << "mutool or pdftoppm missing";
  ASSERT_TRUE(mutool->inkBounds());
  ASSERT_TRUE(poppler->inkBounds());
  expectNear(*mutool->inkBounds(), *here, "mutool");
  expectNear(*poppler->inkBounds(), *here, "pdftoppm");
}

INSTANTIATE_TEST_SUITE_P(EditorTools, AnnotationAppearanceTest,
                         ::testing::Combine(::testing::ValuesIn(annotest::editorToolAnnotations()),
                                            ::testing::Values(0, 90)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_rotate" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
