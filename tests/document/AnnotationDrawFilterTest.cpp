// Which annotations the printable copy and the page view leave to the painted names.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/AnnotationDrawFilter.h"
#include "document/PrintFixtures.h"
#include "forms/ReplayPlacements.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace document {
namespace {

using testing::formPage;
using testing::nameOp;

// Spans 50 to 150 across and 50 to 70 up, the same area as the /Rect of the annotations in the
// last test.
const gfx::Rect kWidget{50, 50, 100, 20};

// The count goes down only on a matching type, because && does not evaluate its right side
// otherwise. With nth 1 the first Square compares 1 with 0 and lowers it, and the second one
// matches. Too few matches give null.
std::shared_ptr<pdf::Annotation> annotationOfType(pdf::Page& page, const std::string& type, int nth = 0) {
  for (const auto& annotation : page.annotations().all())
    if (annotation->type() == type && nth-- == 0) return annotation;
  return nullptr;
}

// Keeps the document alive for as long as the page and its annotations are in use.
struct Opened {
  std::shared_ptr<pdf::Document> document;
  std::shared_ptr<pdf::Page> page;
};

Opened open(const core::Bytes& bytes) {
  Opened opened{pdf::Document::open(bytes), nullptr};
  // Prepares the document from the same bytes it was opened from, before the page is fetched and
  // the filter is asked about its widgets.
  forms::AppearanceReplay::prepare(*opened.document, bytes);
  opened.page = opened.document->page(0);
  return opened;
}

struct CoverCase {
  const char* what;
  gfx::Rect opBounds;
  bool drawn;
};

TEST(AnnotationDrawFilterTest, WidgetIsLeftToAnOperationWithinTwoPointsInEachMeasure) {
  // The widget's stream shows something else than its value, so it does not replay itself.
  const auto form = open(formPage("Ada", "old"));
  const auto widget = annotationOfType(*form.page, "Widget");
  ASSERT_TRUE(widget);
  // A widget that replays itself is left out of print whatever the operations are, so without this
  // check the rows expecting false would prove nothing.
  ASSERT_FALSE(AnnotationDrawFilter::replaysItself(*widget));
  // Each near row changes one measure and keeps the others. Width 101.9 starts at 49.05, so the
  // centre stays at 49.05 + 50.95 = 100; height 18.1 starts at 50.95, so the centre stays at 50.95
  // + 9.05 = 60. A difference of 1.9 counts as covered and exactly 2.0 does not, so the limit
  // itself is excluded.
  const CoverCase cases[] = {
      {"same rectangle", kWidget, false},
      {"centre x 1.9 off", {51.9, 50, 100, 20}, false},
      {"centre x 2.0 off", {52, 50, 100, 20}, true},
      {"centre y 1.9 off", {50, 48.1, 100, 20}, false},
      {"centre y 2.0 off", {50, 48, 100, 20}, true},
      {"width 1.9 larger", {49.05, 50, 101.9, 20}, false},
      {"width 2.0 larger", {49, 50, 102, 20}, true},
      {"height 1.9 smaller", {50, 50.95, 100, 18.1}, false},
      {"height 2.0 smaller", {50, 51, 100, 18}, true},
      {"elsewhere on the page", {200, 200, 50, 20}, true},
  };
  for (const CoverCase& c : cases) {
    const std::vector ops{nameOp(0, "Ada", c.opBounds)};
    EXPECT_EQ(AnnotationDrawFilter::drawsInPrint(*widget, ops), c.drawn) << c.what;
  }
  EXPECT_TRUE(AnnotationDrawFilter::drawsInPrint(*widget, {})) << "no operation";
  // The screen is not given any operations: a widget that does not replay its value is drawn
  // there, even where an operation would cover it in print.
  EXPECT_FALSE(AnnotationDrawFilter::skipsOnScreen(*form.page, *widget));
}

TEST(AnnotationDrawFilterTest, WidgetThatReplaysItsValueIsLeftOutEverywhere) {
  const auto form = open(formPage("Ada", "Ada"));
  const auto widget = annotationOfType(*form.page, "Widget");
  ASSERT_TRUE(widget);
  EXPECT_TRUE(AnnotationDrawFilter::replaysItself(*widget));
  EXPECT_TRUE(AnnotationDrawFilter::skipsOnScreen(*form.page, *widget));
  // With an empty list nothing can cover the widget, so it is the replay alone that keeps it out
  // of print.
  EXPECT_FALSE(AnnotationDrawFilter::drawsInPrint(*widget, {}));
}

TEST(AnnotationDrawFilterTest, OtherAnnotationsFollowTheirPrintFlagAndOwnOverlaysTheirCover) {
  // The squares share the widget's rectangle, so the covering operation matches them exactly and
  // their type and print flag decide. In /F the value 4 is the print flag.
  const std::string square = "/Type /Annot /Subtype /Square /Rect [50 50 150 70] /C [1 0 0]";
  const auto form = open(formPage("Ada", "old",
                                  {"<< " + square + " /F 4 >>", "<< " + square + " /F 0 >>",
                                   "<< /Type /Annot /Subtype /FreeText /Rect [50 50 150 70] /F 4 /DA (/Helv 12 Tf 0 g) "
                                   "/NM (ravavidir.visible.name@50x50) /Contents (Ada) >>"}));
  const auto printing = annotationOfType(*form.page, "Square", 0);
  const auto notPrinting = annotationOfType(*form.page, "Square", 1);
  // This one carries the print flag too, so it would be drawn like the first square if its /NM
  // name did not mark it as an own overlay.
  const auto overlay = annotationOfType(*form.page, "FreeText");
  ASSERT_TRUE(printing && notPrinting && overlay);
  const std::vector covering{nameOp(0, "Ada", kWidget)};
  const std::vector elsewhere{nameOp(0, "Ada", {200, 200, 50, 20})};

  EXPECT_TRUE(AnnotationDrawFilter::drawsInPrint(*printing, covering)) << "a covered square is still drawn";
  EXPECT_FALSE(AnnotationDrawFilter::drawsInPrint(*notPrinting, {})) << "print flag off, nothing covering";
  EXPECT_FALSE(AnnotationDrawFilter::drawsInPrint(*notPrinting, covering));
  EXPECT_FALSE(AnnotationDrawFilter::drawsInPrint(*overlay, covering)) << "the operation paints the value";
  EXPECT_TRUE(AnnotationDrawFilter::drawsInPrint(*overlay, elsewhere)) << "an own overlay nothing covers";

  // An overlay built in memory with the same name and rectangle gets the same two answers as the
  // one read from the file.
  const pdf::OverlayAnnotation live("ravavidir.visible.name@50x50", kWidget, {});
  EXPECT_FALSE(AnnotationDrawFilter::drawsInPrint(live, covering));
  EXPECT_TRUE(AnnotationDrawFilter::drawsInPrint(live, elsewhere));
}

}  // namespace
}  // namespace document
