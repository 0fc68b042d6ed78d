// Showing values through overlays: names, replacement, emptied values, the page filter, documents that
// forbid comments, check boxes, restyling, and what an overlay paints.

#include <gtest/gtest.h>

#include <algorithm>

#include "FixturePdf.h"
#include "FormFixture.h"
#include "PlacedGlyphs.h"
#include "forms/FormIndex.h"
#include "forms/NamePainting.h"
#include "forms/ReplayPlacements.h"
#include "forms/TextOverlay.h"
#include "forms/VisibleFieldValues.h"
#include "platform/gfx/Context.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/TestSupport.h"

namespace forms {
namespace {

using formstest::ref;

// Page 0: "Student 1" (300 x 60), "Twin" with two widgets less than a point apart, "Replayed" whose own
// appearance shows "Anna", the check box "Tick". Page 1: "Student 2". Page 2: "Student 3" and "S1L2".
core::Bytes overlayDocument() {
  // The order of the page lists in the return below fixes the annotation indices the tests pass to
  // widgetAt and valueOf. On page 0, index 0 is Student 1, 1 and 2 are the Twin widgets, 3 is
  // Replayed and 4 is Tick. Adding a widget anywhere but at the end of a page shifts them.
  formstest::FixturePdf pdf;
  const int helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  // Field and widget share one dictionary here. The /DA size 0 asks for automatic sizing, so a
  // fitted size has to be worked out before text can be shown.
  const auto text = [&](const std::string& name, const std::string& rect, const std::string& extra = {}) {
    return pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [" + rect + "] /DA (/Helv 0 Tf 0 g) " +
                   extra + " >>");
  };
  const int student1 = text("Student 1", "72 700 372 760");
  // Parent and kids name each other, so the parent's object number is reserved first and its
  // dictionary is set once both kids have numbers.
  const int twin = pdf.reserve();
  const int twinA = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + ref(twin) + " /Rect [72.2 600 272 620] >>");
  const int twinB = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + ref(twin) + " /Rect [72.9 600.5 272.7 620.5] >>");
  pdf.set(twin, "<< /FT /Tx /T (Twin) /DA (/Helv 0 Tf 0 g) /Kids [" + ref(twinA) + " " + ref(twinB) + "] >>");
  // The stream shows the same text as the /V of the field that uses it. The restyling test relies
  // on this widget having a replay placement.
  const int ap = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv " + ref(helv) + " >> >>",
                               core::bytesOf("/Tx BMC BT /Helv 12 Tf 0 g 2 5 Td (Anna) Tj ET EMC"));
  const int replayed = text("Replayed", "72 500 272 520", "/V (Anna) /AP << /N " + ref(ap) + " >>");
  // Both states of the check box share this one drawing, so only the state names Yes and Off tell
  // them apart.
  const int box = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 12 12]", core::bytesOf("0 0 12 12 re f"));
  const int tick = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (Tick) /Rect [300 500 312 512] /V /Off /AS /Off "
                           "/AP << /N << /Yes " + ref(box) + " /Off " + ref(box) + " >> >> >>");
  const int student2 = text("Student 2", "72 700 372 730");
  const int student3 = text("Student 3", "72 700 372 730");
  const int letter = text("S1L2", "72 600 92 628");
  return formstest::formDocument(pdf, {{student1, twinA, twinB, replayed, tick}, {student2}, {student3, letter}},
                                 "/Fields [" + ref(student1) + " " + ref(twin) + " " + ref(replayed) + " " + ref(tick) + " " +
                                     ref(student2) + " " + ref(student3) + " " + ref(letter) + "] /DR << /Font << /Helv " +
                                     ref(helv) + " >> >>");
}

// Names come back in the order the page holds its overlays, and the tests compare whole vectors,
// so a change of order fails them too.
std::vector<std::string> overlayNames(pdf::Document& document, int page) {
  std::vector<std::string> names;
  for (const auto& overlay : document.page(page)->annotations().overlays()) names.push_back(overlay->name());
  return names;
}

std::vector<std::string> overlayTexts(pdf::Document& document, int page) {
  std::vector<std::string> texts;
  for (const auto& overlay : document.page(page)->annotations().overlays()) texts.push_back(overlay->contents());
  return texts;
}

// A widget without a value and one with an empty value both read as "" here.
std::string valueOf(pdf::Document& document, int page, int annotation) {
  return formstest::widgetAt(document, page, annotation)->stringValue().value_or("");
}

// Gives each test a freshly opened document with its field index and replay placements, and drops
// the replay data afterwards.
class VisibleFieldValues : public ::testing::Test {
 protected:
  void SetUp() override { open(overlayDocument()); }
  void TearDown() override {
    // Replay data is kept outside the document under its stable ID, so it has to be dropped
    // explicitly. The pointer is null when opening failed.
    if (document_) AppearanceReplay::forgetDocument(document_->stableID());
  }
  // The index and the replay data are both derived from the opened document, so opening comes
  // first. If it fails, the fatal assertion leaves this function and GoogleTest skips the test
  // body.
  void open(const core::Bytes& bytes) {
    bytes_ = bytes;
    document_ = formstest::openDocument(bytes);
    ASSERT_TRUE(document_);
    index_ = buildFormIndex(*document_);
    AppearanceReplay::prepare(*document_, bytes);
  }
  // Leaving out the page set means no page filter, and every call uses the default text style.
  void apply(const FieldValues& values, const std::optional<std::set<int>>& pages = std::nullopt) {
    applyVisibleFieldValues(values, pages, document_.get(), index_.widgetsByName, FormTextStyle{});
  }

  // Kept so that a test can write the same document to disk.
  core::Bytes bytes_;
  std::shared_ptr<pdf::Document> document_;
  // Belongs to the document in document_, so whoever replaces one must rebuild the other.
  FormIndex index_;
};

TEST_F(VisibleFieldValues, EveryFilledWidgetGetsItsOwnOverlay) {
  // Nobody matches no field and must be passed over without disturbing the rest.
  apply({{"Student 1", "Zo\u00eb"}, {"Twin", "Ann"}, {"Replayed", "Anna"}, {"Tick", "Yes"}, {"Nobody", "x"}});
  // A name ends in the widget's left and bottom edge with the fraction dropped: 72.2 and 72.9 both
  // give 72, 600 and 600.5 both give 600. The Twin widgets therefore collide, and the second gets
  // #2 to stay distinct.
  EXPECT_EQ(overlayNames(*document_, 0),
            (std::vector<std::string>{"ravavidir.visible.Student 1@72x700", "ravavidir.visible.Replayed@72x500",
                                      "ravavidir.visible.Twin@72x600", "ravavidir.visible.Twin@72x600#2"}));  // field order
  EXPECT_EQ(overlayTexts(*document_, 0), (std::vector<std::string>{"Zo\u00eb", "Anna", "Ann", "Ann"}));
  EXPECT_EQ(valueOf(*document_, 0, 0), "Zo\u00eb");
  EXPECT_EQ(valueOf(*document_, 0, 1), "Ann");
  EXPECT_EQ(valueOf(*document_, 0, 2), "Ann");
  // A check box takes no text and gets no overlay.
  EXPECT_FALSE(formstest::widgetAt(*document_, 0, 4)->buttonState());
  EXPECT_TRUE(overlayNames(*document_, 1).empty());
}

TEST_F(VisibleFieldValues, ReapplyingReplacesAndAnEmptiedValueRemoves) {
  apply({{"Student 1", "Anna"}, {"Twin", "Ann"}});
  // The second call must reuse the names of the first; adding instead of replacing would leave six
  // overlays, not three.
  apply({{"Student 1", "Bert"}, {"Twin", "Bo"}});
  EXPECT_EQ(overlayTexts(*document_, 0), (std::vector<std::string>{"Bert", "Bo", "Bo"}));
  // An empty value clears both Twin widgets and removes their overlays. Student 1 is not in the
  // map at all, which leaves its overlay alone.
  apply({{"Twin", ""}});
  EXPECT_EQ(overlayNames(*document_, 0), (std::vector<std::string>{"ravavidir.visible.Student 1@72x700"}));
  EXPECT_EQ(valueOf(*document_, 0, 1), "");
  EXPECT_EQ(valueOf(*document_, 0, 2), "");
}

TEST_F(VisibleFieldValues, OnlySelectedPagesAreTouched) {
  apply({{"Student 2", "Old"}, {"Student 3", "Old"}});
  // Page numbers count from zero, so only Student 3 is selected. The filter holds back the stored
  // value as well as the overlay: Student 2 keeps Old and Student 1 stays empty.
  apply({{"Student 2", "New"}, {"Student 3", "New"}, {"Student 1", "New"}}, std::set<int>{2});
  EXPECT_EQ(overlayTexts(*document_, 0), std::vector<std::string>{});
  EXPECT_EQ(valueOf(*document_, 0, 0), "");
  EXPECT_EQ(overlayTexts(*document_, 1), std::vector<std::string>{"Old"});
  EXPECT_EQ(valueOf(*document_, 1, 0), "Old");
  EXPECT_EQ(overlayTexts(*document_, 2), std::vector<std::string>{"New"});
  EXPECT_EQ(valueOf(*document_, 2, 0), "New");
}

TEST_F(VisibleFieldValues, DocumentThatForbidsCommentsGetsValuesButNoOverlays) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  testsupport::TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  {
    // The file must be closed before qpdf runs, or buffered bytes could be missing from its input.
    FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(bytes_.data(), 1, bytes_.size(), f);
    std::fclose(f);
  }
  const auto result = testsupport::run({"qpdf", in, out, "--encrypt", "", "owner", "128", "--use-aes=y", "--annotate=n", "--"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto encrypted = pdf::Document::openFile(out);
  ASSERT_FALSE(encrypted->permissions().allowsCommenting);
  // apply reads both members, so the document and its index are swapped together.
  document_ = encrypted;
  index_ = buildFormIndex(*document_);

  // An overlay left from before the permission counted goes all the same.
  const auto earlier = overlayDrawOp("Earlier", formSlot(*formstest::widgetAt(*document_, 0, 0), "Student 1", 0), {});
  // Planted under the very name that applying a value to Student 1 would use, so the call below
  // has an existing overlay to remove while it still writes the value.
  document_->page(0)->annotations().addOverlay(makeTextOverlay("ravavidir.visible.Student 1@72x700", *earlier));

  apply({{"Student 1", "Anna"}});
  EXPECT_EQ(valueOf(*document_, 0, 0), "Anna");
  EXPECT_TRUE(overlayNames(*document_, 0).empty());
}

TEST_F(VisibleFieldValues, OnlyLoneWidgetsWithoutReplayAreRestyled) {
  // Returns an empty string when the widget has no /DA; std::get throws if the entry is not a
  // string.
  const auto da = [&](int annotation) {
    const auto value = formstest::widgetAt(*document_, 0, annotation)->value("DA");
    return value ? std::get<std::string>(value->value) : std::string();
  };
  // Read before apply, which may write to these same widgets.
  const std::string twinBefore = da(1), replayedBefore = da(3);
  apply({{"Student 1", "Zo\u00eb"}, {"Twin", "Ann"}, {"Replayed", "Anna"}});
  // Student 1 has a single widget and no replay, so its size 0 is replaced while the font name
  // Helv stays. Twin is left alone for its two widgets, Replayed for its placement.
  EXPECT_NE(da(0), "/Helv 0 Tf 0 g");  // the fitted size is written
  EXPECT_NE(da(0).find("/Helv "), std::string::npos);
  EXPECT_EQ(da(1), twinBefore);
  EXPECT_EQ(da(3), replayedBefore);
  EXPECT_TRUE(AppearanceReplay::placement(*formstest::widgetAt(*document_, 0, 3)));
}

TEST_F(VisibleFieldValues, OverlayPlacementTable) {
  struct Case {
    int page, annotation;
    const char* name;
    DocumentFont::Alignment alignment;
    double inset;
  };
  // The Student boxes are 60 and 30 points high yet share the inset 36, so height does not decide
  // it. The S1L2 box, only 20 points wide, is centred with an inset of 2.
  const Case cases[] = {
      {2, 1, "S1L2", DocumentFont::Alignment::center, 2},
      {0, 0, "Student 1", DocumentFont::Alignment::left, 36},
      {1, 0, "Student 2", DocumentFont::Alignment::left, 36},
      {0, 3, "Replayed", DocumentFont::Alignment::left, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto op = overlayDrawOp("Ann", formSlot(*formstest::widgetAt(*document_, c.page, c.annotation), c.name, c.page), {});
    ASSERT_TRUE(op);
    EXPECT_EQ(op->alignment, c.alignment);
    EXPECT_DOUBLE_EQ(op->leadingInset, c.inset);
  }
  // An empty value yields no drawing operation at all, so callers must test the result before
  // using it.
  EXPECT_FALSE(overlayDrawOp("", formSlot(*formstest::widgetAt(*document_, 0, 0), "Student 1", 0), {}));
}

TEST(VisibleFieldValuesComb, CombNeedsAtLeastTwoCells) {
  formstest::FixturePdf pdf;
  std::vector<int> widgets;
  // The flag 16777216 is 2^24, the comb bit of the PDF standard. The boxes step down by 40 points,
  // with bottoms at 700, 660 and 620, so they do not overlap.
  for (const char* extra : {"/Ff 16777216", "/Ff 16777216 /MaxLen 1", "/Ff 16777216 /MaxLen 10"})
    widgets.push_back(pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Code) /Rect [72 " +
                              std::to_string(700 - 40 * widgets.size()) + " 272 " + std::to_string(720 - 40 * widgets.size()) +
                              "] /DA (/Helv 0 Tf 0 g) " + std::string(extra) + " >>"));
  auto document = formstest::openDocument(formstest::formDocument(pdf, {widgets}, "/Fields [" + ref(widgets[0]) + " " +
                                                                                      ref(widgets[1]) + " " + ref(widgets[2]) + "]"));
  // The flag alone is not enough: without /MaxLen, or with a length of 1, there is nothing to
  // divide, and only the length 10 gives a comb.
  const bool combs[] = {false, false, true};
  for (int i = 0; i < 3; ++i) {
    const auto op = overlayDrawOp("1234", formSlot(*formstest::widgetAt(*document, 0, i), "Code", 0), {});
    ASSERT_TRUE(op);
    EXPECT_EQ(op->chrome.comb, combs[i]) << i;
  }
}

TEST_F(VisibleFieldValues, OverlayPaintsWhatTheNamePainterPaints) {
  // The capital L with stroke lies outside WinAnsiEncoding, the encoding of the form's Helv font,
  // so this also covers text that font cannot encode.
  const QString value = QString::fromUtf8("Zo\u00eb \u0141ukasik");
  apply({{"Student 1", value}});
  const auto& overlays = document_->page(0)->annotations().overlays();
  ASSERT_EQ(overlays.size(), 1u);
  // The /Rect holds two corners, 72 700 and 372 760, while bounds hold an origin with width and
  // height, hence 300 by 60.
  EXPECT_EQ(overlays[0]->bounds(), (gfx::Rect{72, 700, 300, 60}));
  const auto op = overlayDrawOp(value, formSlot(*formstest::widgetAt(*document_, 0, 0), "Student 1", 0), {});
  // The reference glyphs come from the same value and slot drawn directly by drawNameOp, and are
  // then compared with those the stored overlay paints.
  const auto expected = formstest::drawnGlyphs([&](gfx::Context& context) { drawNameOp(*op, context); });
  const auto painted = formstest::overlayGlyphs(*overlays[0]);
  // Without this check two empty drawings would count as equal.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected[0].character, U'Z');
  EXPECT_EQ(formstest::charactersOf(painted), formstest::charactersOf(expected));
  // Fatal, because the loop below indexes both lists with one counter.
  ASSERT_EQ(painted.size(), expected.size());
  for (std::size_t i = 0; i < painted.size(); ++i) {
    EXPECT_NEAR(painted[i].x, expected[i].x, 1e-3);
    EXPECT_NEAR(painted[i].y, expected[i].y, 1e-3);
  }
  EXPECT_NEAR(painted[0].x, 72 + 36, 1);  // left, inset 36
  EXPECT_GT(painted[0].y, 700);
  EXPECT_LT(painted.back().x, 372);
}

}  // namespace
}  // namespace forms
