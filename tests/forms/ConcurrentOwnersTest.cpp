// Threads that draw different documents at the same time each get their own document's faces. Meant to run
// under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FontFixtures.h"
#include "PrivateFontFolder.h"
#include "TestFont.h"
#include "forms/DrawingFonts.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"

namespace forms::DocumentFont {
namespace {

constexpr int kRounds = 200;

// Draws the same name and text over and over inside the owner's scope, counting answers that are not the
// expected face.
void drawRepeatedly(std::optional<core::Uuid> owner, const std::string& expected, std::atomic<int>& wrong) {
  FontDocumentScope scope(owner);
  for (int round = 0; round < kRounds; ++round) {
    const auto font = drawingFont("QzxThreadSans", u"thread", 11);
    if (!font || font->postScriptName() != expected) ++wrong;
  }
}

TEST(ConcurrentOwners, EachThreadGetsItsOwnDocumentsFace) {
  formstest::PrivateFontFolder folder;
  const core::Bytes first = formstest::documentBytes("ABCDEF+QzxThreadSans", formstest::makeTrueTypeFont("QzxThreadA", u"thread", 3));
  const core::Bytes second = formstest::documentBytes("GHIJKL+QzxThreadSans", formstest::makeTrueTypeFont("QzxThreadB", u"thread"));
  const core::Uuid a = core::Uuid::random();
  const core::Uuid b = core::Uuid::random();

  // Registration may come from any thread too.
  std::thread registerA([&] { registerEmbeddedFontsFromData(first, a); });
  std::thread registerB([&] { registerEmbeddedFontsFromData(second, b); });
  registerA.join();
  registerB.join();
  ASSERT_EQ(matchingFaces("QzxThreadSans").all.size(), 2u);

  std::atomic<int> wrongA{0}, wrongB{0}, wrongNone{0};
  std::thread drawA([&] { drawRepeatedly(a, "QzxThreadA", wrongA); });
  std::thread drawB([&] { drawRepeatedly(b, "QzxThreadB", wrongB); });
  std::thread drawNone([&] { drawRepeatedly(std::nullopt, "QzxThreadA", wrongNone); });  // most glyphs
  drawA.join();
  drawB.join();
  drawNone.join();
  EXPECT_EQ(wrongA, 0);
  EXPECT_EQ(wrongB, 0);
  EXPECT_EQ(wrongNone, 0);
}

}  // namespace
}  // namespace forms::DocumentFont
