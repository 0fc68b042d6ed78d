/*
 * Checks how overlay annotations are named and recognised. Recognition is tested on optional
 * strings first and then through an annotation's own name. Building is tested on bare rectangles
 * and then on widgets of one field that would otherwise get the same name. The two sides depend on
 * each other: a built name starts with a prefix that recognition accepts, so an overlay can be
 * found again by its name.
 */
#include "forms/OwnOverlays.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

struct OverlayNameCase {
  std::optional<QString> name;
  bool own;
};
// GoogleTest finds this by argument-dependent lookup when it describes a parameter. An empty name
// prints as a pair of quotes, which keeps it apart from no name.
void PrintTo(const OverlayNameCase& row, std::ostream* os) {
  *os << (row.name ? '"' + row.name->toStdString() + '"' : std::string("no name"));
}


class IsOwnOverlay : public ::testing::TestWithParam<OverlayNameCase> {};

TEST_P(IsOwnOverlay, RecognisesTheThreePrefixes) {
  EXPECT_EQ(isOwnOverlay(GetParam().name), GetParam().own) << GetParam().name.value_or("<none>").toStdString();
}

// A name counts when it starts with a full prefix, final dot included, in exactly this case.
// Nothing has to follow the dot, so "fendry.visible." is accepted, while a leading space, other
// capitals or a prefix further inside the name are not.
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
  // An annotation that was never given a name is treated like a foreign one.
  EXPECT_FALSE(isOwnOverlay(*pdf::Annotation::create("FreeText", gfx::Rect::fromEdges(0, 0, 10, 10))));
}

}  // namespace
}  // namespace forms

#include <limits>

#include "FixturePdf.h"
#include "FormFixture.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Widget.h"

namespace forms {
namespace {

TEST(OverlayName, OriginTruncatedTowardZero) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    gfx::Rect bounds;
    const char* name;
  };
  // Truncation differs from floor below zero: -0.5 becomes 0 and -1.5 becomes -1, where floor
  // would give -1 and -2. A zero prints without a minus sign, and values that are not finite are
  // spelled out.
  const Case cases[] = {
      {{72.9, 640.2, 200, 20}, "ravavidir.visible.Student 3@72x640"},
      {{-0.5, 10.99, 10, 10}, "ravavidir.visible.Student 3@0x10"},
      {{-1.5, -0.0, 10, 10}, "ravavidir.visible.Student 3@-1x0"},
      {{nan, inf, 10, 10}, "ravavidir.visible.Student 3@nanxinf"},
      {{-inf, 1e19, 10, 10}, "ravavidir.visible.Student 3@-infx10000000000000000000"},  // past 64 bits: still exact
  };
  for (const Case& c : cases) EXPECT_EQ(overlayName("Student 3", c.bounds).toStdString(), c.name);
}

TEST(OverlayName, WidgetsOfOneFieldLessThanAPointApartGetNamesOfTheirOwn) {
  formstest::FixturePdf pdf;
  // The parent's number is reserved first because the references run both ways: each widget names
  // its parent, and the parent lists the widgets as its kids.
  const int field = pdf.reserve();
  std::vector<int> widgets;
  for (const char* rect : {"72.2 640 172 660", "72.9 640.5 172 660", "300 640 400 660", "72.5 640.1 172 660"})
    widgets.push_back(pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + formstest::ref(field) + " /Rect [" + rect + "] >>"));
  pdf.set(field, "<< /FT /Tx /T (Student 3) /Kids [" + formstest::ref(widgets[0]) + " " + formstest::ref(widgets[1]) + " " +
                     formstest::ref(widgets[2]) + " " + formstest::ref(widgets[3]) + "] >>");
  auto document = formstest::openDocument(formstest::formDocument(pdf, {widgets}, "/Fields [" + formstest::ref(field) + "]"));
  std::vector<std::shared_ptr<pdf::Widget>> list;
  // The list follows the page's annotation order, which here is the order of the rectangles above.
  for (int i = 0; i < 4; ++i) list.push_back(formstest::widgetAt(*document, 0, i));

  std::vector<std::string> names;
  // The suffix counts the widgets up to this one in the list whose origin truncates to the same
  // pair. Widgets 0, 1 and 3 all give 72x640 and get no suffix, #2 and #3; widget 2 stands alone
  // at 300x640. The names thus depend on the list's order.
  for (const auto& w : list) names.push_back(overlayName("Student 3", *w, list).toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"ravavidir.visible.Student 3@72x640", "ravavidir.visible.Student 3@72x640#2",
                                             "ravavidir.visible.Student 3@300x640", "ravavidir.visible.Student 3@72x640#3"}));
  // The same list gives the same names again, so the next application finds each overlay.
  EXPECT_EQ(overlayName("Student 3", *list[1], list).toStdString(), names[1]);
}

}  // namespace
}  // namespace forms
