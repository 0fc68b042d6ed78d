// The small values of the window: the zoom steps and their labels, the window title, and tools by raw value.

#include <gtest/gtest.h>

#include <QStringList>

#include "app/DocumentTitle.h"
#include "app/PageZoom.h"
#include "editor/EditorTool.h"

namespace {

using app::PageZoom;

// Applies one step method to the zoom again and again and collects the label after each step. The
// zoom it starts from gives no label of its own, so the result has exactly `steps` entries.
QStringList labels(PageZoom zoom, PageZoom (PageZoom::*step)() const, int steps) {
  QStringList shown;
  for (int i = 0; i < steps; ++i) {
    zoom = (zoom.*step)();
    shown << zoom.label();
  }
  return shown;
}

// Each step multiplies or divides the exact scale by 1.25, and only the label is rounded. 381%
// followed by 477% shows it: 1.25 to the sixth is 3.8147 and to the seventh 4.768, while stepping
// from a rounded 381 would give 476. The repeated last labels prove that the scale stops at 800%
// and at 20%.
TEST(PageZoom, StepsFromFitUntilTheyStop) {
  EXPECT_EQ(labels(PageZoom::fit(), &PageZoom::zoomedIn, 12),
            QStringList({"125%", "156%", "195%", "244%", "305%", "381%", "477%", "596%", "745%", "800%", "800%",
                         "800%"}));
  EXPECT_EQ(labels(PageZoom::fit(), &PageZoom::zoomedOut, 10),
            QStringList({"80%", "64%", "51%", "41%", "33%", "26%", "21%", "20%", "20%", "20%"}));
  // Actual size steps like fit; back and forth returns to the same scale.
  EXPECT_EQ(PageZoom::actual().zoomedIn(), PageZoom::custom(1.25));
  // Compared by label, since a custom scale of 1 differs from actual size even though both read
  // "100%".
  EXPECT_EQ(PageZoom::actual().zoomedOut().zoomedIn().label(), "100%");
}

TEST(PageZoom, Labels) {
  const std::pair<PageZoom, const char*> cases[] = {
      {PageZoom::fit(), "Fit"},          {PageZoom::actual(), "100%"},      {PageZoom::custom(1), "100%"},
      {PageZoom::custom(0.125), "13%"},  {PageZoom::custom(2.004), "200%"},   {PageZoom::custom(8), "800%"},
  };
  // Labels round to the nearest whole percent, halves upward: 0.125 is 12.5% and shows as 13%,
  // 2.004 is 200.4% and shows as 200%.
  for (const auto& [zoom, label] : cases) EXPECT_EQ(zoom.label(), label);
  EXPECT_NE(PageZoom::custom(1), PageZoom::actual());
  // Equality looks at the exact scale, so two zooms with the same label can still differ.
  EXPECT_NE(PageZoom::custom(1.25), PageZoom::custom(1.2500001));
}

TEST(DocumentTitle, FileNameThenPreservedNameThenTheDocumentsName) {
  struct Case {
    QString path;
    std::optional<QString> preserved;
    QString displayName;
    QString title;
  };
  const Case cases[] = {
      {"/home/ola/Report.pdf", std::nullopt, "Report.pdf", "Report.pdf"},
      {"", std::nullopt, "Untitled PDF", "Untitled PDF"},
      {"", QString("Scan.pdf"), "Untitled PDF", "Scan.pdf"},
      {"", QString(""), "Untitled PDF", "Untitled PDF"},
      {"", std::nullopt, "Untitled PDF 2", "Untitled PDF 2"},
      {"/home/ola/Report.pdf", QString("Scan.pdf"), "Report.pdf", "Report.pdf"},
      {"/home/zofia/Świadectwo ŻÓŁW.pdf", std::nullopt, "x", "Świadectwo ŻÓŁW.pdf"},
      {"/tmp/Αίτηση.pdf", std::nullopt, "x", "Αίτηση.pdf"},
      {"", std::nullopt, "", "Untitled PDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + " / " + c.displayName.toStdString());
    // The title is the path's file name if there is a path, then a preserved name that isn't
    // empty, then the display name, and "Untitled PDF" when all of these are empty.
    EXPECT_EQ(app::documentTitle(c.path, c.preserved, c.displayName), c.title);
  }
  EXPECT_EQ(app::documentTitleFallback(std::nullopt, std::nullopt), "Untitled PDF");
  EXPECT_EQ(app::documentTitleFallback(QString(""), QString("Scan.pdf")), "Scan.pdf");
}

TEST(EditorTool, OnlyTheExactRawValuesMakeATool) {
  // Matching is exact: other case, a trailing space or a longer word gives no tool.
  for (const char* raw : {"Select", "", "select ", "ERASER", "selectTool"}) {
    EXPECT_FALSE(editor::editorToolFromRawValue(QString(raw)).has_value()) << raw;
  }
  EXPECT_EQ(editor::editorToolFromRawValue(u"signature"), editor::EditorTool::signature);
}

}  // namespace
