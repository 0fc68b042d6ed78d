#include "forms/OwnOverlays.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

struct OverlayNameCase {
  std::optional<QString> name;
  bool own;
};
void PrintTo(const OverlayNameCase& row, std::ostream* os) {
  *os << (row.name ? '"' + row.name->toStdString() + '"' : std::string("no name"));
}


class IsOwnOverlay : public ::testing::TestWithParam<OverlayNameCase> {};

TEST_P(IsOwnOverlay, RecognisesTheThreePrefixes) {
  EXPECT_EQ(isOwnOverlay(GetParam().name), GetParam().own) << GetParam().name.value_or("<none>").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, IsOwnOverlay,
                         ::testing::Values(OverlayNameCase{"ravavidir.visible.Student 3@72x640", true},
                                           OverlayNameCase{"zembo.visible.x", true},
                                           OverlayNameCase{"fendry.visible.", true},
                                           OverlayNameCase{"ravavidir.Visible.x", false},
                                           OverlayNameCase{"RAVAVIDIR.VISIBLE.x", false},
                                           OverlayNameCase{"ravavidir.visible", false},
                                           OverlayNameCase{" ravavidir.visible.x", false},
                                           OverlayNameCase{"x.ravavidir.visible.", false},
                                           OverlayNameCase{"", false}, OverlayNameCase{std::nullopt, false}));

}  // namespace
}  // namespace forms

#include "platform/pdf/Annotation.h"

namespace forms {
namespace {

TEST(IsOwnOverlayAnnotation, ReadsTheAnnotationsName) {
  auto named = pdf::Annotation::create("FreeText", gfx::Rect::fromEdges(72, 640, 272, 660));
  named->setName("ravavidir.visible.Student 1@72x640");
  EXPECT_TRUE(isOwnOverlay(*named));
  named->setName("Student 1");
  EXPECT_FALSE(isOwnOverlay(*named));
  EXPECT_FALSE(isOwnOverlay(*pdf::Annotation::create("FreeText", gfx::Rect::fromEdges(0, 0, 10, 10))));
}

}  // namespace
}  // namespace forms
