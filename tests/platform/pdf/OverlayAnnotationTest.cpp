/*
 * Checks annotations that exist only while a document is open: they sit in a page's overlay list,
 * apart from the annotations that get saved, and draw by calling a function given to them. One
 * test saves a page holding both kinds and reopens it, one calls draw directly, and one removes
 * overlays from the list. The overlay helper supplies the objects, which differ in name but share
 * their rectangle and contents.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AnnotationFixtures.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace {

using pdf::OverlayAnnotation;

bool contains(const core::Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The callback keeps the pointer and not the number, so the counter must outlive the overlay.
// Without a counter, drawing does nothing.
std::shared_ptr<OverlayAnnotation> overlay(const std::string& name, int* draws = nullptr) {
  auto made =
      std::make_shared<OverlayAnnotation>(name, gfx::Rect::fromEdges(20, 200, 200, 220),
                                          [draws](fz_device*, const gfx::Affine&) {
                                            if (draws) ++*draws;
                                          });
  made->setContents("Ada Lovelace");
  return made;
}

TEST(OverlayAnnotationTest, OverlaysLiveOnlyInThePageModelAndAreNeverWritten) {
  auto document = annotest::blankDocument(2);
  auto page = document->page(0);
  page->annotations().addOverlay(overlay("ravavidir.visible.Name@20x200"));
  page->annotations().add(pdf::Annotation::create("Text", gfx::Rect::fromEdges(400, 700, 422, 722)));
  ASSERT_EQ(page->annotations().overlays().size(), 1u);
  ASSERT_EQ(page->annotations().all().size(), 1u);

  // Both saves are made before the loop body first runs; a full rewrite and an appended update
  // must each leave the overlay out.
  for (const auto& saved : {document->write(), document->writeIncremental()}) {
    EXPECT_FALSE(contains(saved, "ravavidir.visible")) << "overlay name written";
    EXPECT_FALSE(contains(saved, "Ada Lovelace")) << "overlay text written";
    auto reopened = annotest::open(saved);
    const auto annotations = reopened->page(0)->annotations().all();
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations[0]->type(), "Text");
    EXPECT_TRUE(reopened->page(0)->annotations().overlays().empty());
  }
  // Writing took nothing away from the model.
  EXPECT_EQ(page->annotations().overlays().size(), 1u);
}

TEST(OverlayAnnotationTest, DrawsThroughItsCallback) {
  int draws = 0;
  auto made = overlay("ravavidir.visible.Name@20x200", &draws);
  gfx::Affine seen;
  OverlayAnnotation spy("spy", gfx::Rect::fromEdges(0, 0, 10, 10),
                        [&](fz_device*, const gfx::Affine& ctm) { seen = ctm; });
  // Different signs for the two axes show whether the matrix arrives unchanged, with a and d in
  // their places.
  const gfx::Affine ctm = gfx::Affine::scale(2, -2);
  // A null device is fine here, since neither callback touches it.
  made->draw(nullptr, ctm);
  spy.draw(nullptr, ctm);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(seen.a, 2);
  EXPECT_EQ(seen.d, -2);
  OverlayAnnotation silent("silent", gfx::Rect::fromEdges(0, 0, 1, 1), nullptr);
  silent.draw(nullptr, ctm);  // no callback: nothing happens
}

TEST(OverlayAnnotationTest, OverlaysAreRemovedByNameOrByObject) {
  auto document = annotest::blankDocument();
  auto& annotations = document->page(0)->annotations();
  auto kept = overlay("ravavidir.visible.Other@0x0");
  annotations.addOverlay(overlay("ravavidir.visible.Name@20x200"));
  annotations.addOverlay(overlay("ravavidir.visible.Name@20x200"));
  annotations.addOverlay(kept);
  // Two overlays may share a name; removing by name takes both and returns how many went, so a
  // repeated call returns 0.
  EXPECT_EQ(annotations.removeOverlaysNamed("ravavidir.visible.Name@20x200"), 2);
  EXPECT_EQ(annotations.removeOverlaysNamed("ravavidir.visible.Name@20x200"), 0);
  ASSERT_EQ(annotations.overlays().size(), 1u);
  annotations.removeOverlay(*kept);
  EXPECT_TRUE(annotations.overlays().empty());
}

}  // namespace
