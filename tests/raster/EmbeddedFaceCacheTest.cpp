#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/pdf/Reader.h"
#include "raster/EmbeddedFaceCache.h"
#include "raster/GlyphPassFixtures.h"
#include "raster/PageFixture.h"
#include "raster/PageFontFaces.h"

namespace raster::UnhintedCoverage {
namespace {

using FacePointer = std::shared_ptr<const text::FontFace>;

// A page with /F1 (objects 4 to 6, program 6) and /F2, a second font dictionary over the same program.
std::shared_ptr<pdf::Reader> openFixturePage() {
  rastertest::OnePage page;
  page.pageEntries = "/Resources << /Font << /F1 4 0 R /F2 7 0 R >> >>";
  page.objects = rastertest::trueTypeFontObjects(4, rastertest::squareTriangleFont(), "/FirstChar 65 /Widths [600 700]");
  page.objects.push_back("<< /Type /Font /Subtype /TrueType /FirstChar 65 /Widths [1 2] /FontDescriptor 5 0 R >>");
  auto reader = rastertest::openOnePage(page);
  EXPECT_TRUE(reader);
  return reader;
}

FacePointer faceOf(const pdf::Reader& reader, const std::string& name = "F1") {
  const Faces faces = pageFaces(reader, 0);
  const auto found = faces.find(name);
  return found == faces.end() ? nullptr : found->second.font;
}

TEST(EmbeddedFaceCache, ADocumentsProgramIsParsedOnceForEveryRenderAndFont) {
  const auto reader = openFixturePage();
  const Faces first = pageFaces(*reader, 0);
  ASSERT_EQ(first.size(), 2u);
  const FacePointer face = first.at("F1").font;
  ASSERT_TRUE(face);
  EXPECT_EQ(first.at("F2").font, face);
  EXPECT_EQ(faceOf(*reader), face);
  // Each font dictionary keeps its own widths over the shared program.
  EXPECT_EQ(first.at("F1").widths, (std::vector<double>{600, 700}));
  EXPECT_EQ(first.at("F2").widths, (std::vector<double>{1, 2}));
  EXPECT_EQ(embeddedTrueTypeFace(*reader, 6), face);
  // Objects that are no readable program give no face, asked again or not.
  for (const int object : {5, 99}) {
    EXPECT_FALSE(embeddedTrueTypeFace(*reader, object)) << object;
    EXPECT_FALSE(embeddedTrueTypeFace(*reader, object)) << object;
  }
}

TEST(EmbeddedFaceCache, EveryReaderGetsFacesOfItsOwn) {
  const auto one = openFixturePage(), other = openFixturePage();
  EXPECT_NE(one->id(), other->id());
  const FacePointer face = faceOf(*one);
  ASSERT_TRUE(face);
  EXPECT_NE(faceOf(*other), face);
  // A reader opened where a closed one was (the allocator often hands the same address back) is another
  // document: it never finds the closed reader's faces.
  std::vector<FacePointer> seen{face};
  for (int round = 0; round < 4; ++round) {
    const auto reader = openFixturePage();
    const FacePointer made = faceOf(*reader);
    ASSERT_TRUE(made);
    for (const FacePointer& earlier : seen) EXPECT_NE(made, earlier) << round;
    seen.push_back(made);
  }
}

TEST(EmbeddedFaceCache, KeepsTheMostRecentlyUsedFaces) {
  const auto kept = openFixturePage();
  const FacePointer face = faceOf(*kept);
  // Asked for between the others, the face stays however many other documents come and go.
  for (std::size_t i = 0; i < 2 * kKeptEmbeddedFaces; ++i) {
    const auto other = openFixturePage();
    ASSERT_TRUE(faceOf(*other));
    EXPECT_EQ(faceOf(*kept), face) << i;
  }
  // Not asked for while as many others are, it is made anew.
  std::vector<std::shared_ptr<pdf::Reader>> others;
  for (std::size_t i = 0; i < kKeptEmbeddedFaces; ++i) {
    others.push_back(openFixturePage());
    ASSERT_TRUE(faceOf(*others.back()));
  }
  const FacePointer remade = faceOf(*kept);
  ASSERT_TRUE(remade);
  EXPECT_NE(remade, face);
}

TEST(EmbeddedFaceCache, RendersOnSeveralThreadsShareTheDocumentsFace) {
  const auto shared = openFixturePage();
  constexpr int kThreads = 6, kRounds = 20;
  std::vector<std::vector<FacePointer>> faces(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto own = openFixturePage();
      for (int round = 0; round < kRounds; ++round) {
        faces[static_cast<std::size_t>(t)].push_back(faceOf(*shared));
        const FacePointer mine = faceOf(*own);
        faces[static_cast<std::size_t>(t)].push_back(faceOf(*shared, "F2"));
        // Read from by every thread at once.
        ASSERT_TRUE(mine);
        EXPECT_NE(mine->glyphForCodePoint('A'), 0);
        EXPECT_NE(faces[static_cast<std::size_t>(t)].back()->glyphForCodePoint('A'), 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const FacePointer expected = faceOf(*shared);
  ASSERT_TRUE(expected);
  for (const auto& list : faces) {
    ASSERT_EQ(list.size(), 2u * kRounds);
    for (const FacePointer& face : list) EXPECT_EQ(face, expected);
  }
}

}  // namespace
}  // namespace raster::UnhintedCoverage
