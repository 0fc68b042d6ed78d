// Fonts, layouts and registration used from several threads at once give every thread the same answers.
// Built with -fsanitize=thread this is also the data-race check.

#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "EditedFont.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"
#include "support/TestSupport.h"

namespace {

using text::Font;
using text::FontService;
using text::Layout;

constexpr int kThreads = 6;
constexpr int kRounds = 4;

// What one thread measures; equal on every thread.
struct Measures {
  std::vector<double> widths;
  std::vector<double> inkWidths;
  std::vector<int> glyphs;
  std::vector<std::size_t> outlineSizes;
  int inkPixels = 0;

  // Compares every member, the doubles exactly: the same steps on the same input must give the
  // same bits on every thread.
  friend bool operator==(const Measures&, const Measures&) = default;
};

// Does one round of work: every text in every font, then a line drawn into a pixmap. One font is
// shared by all threads, while the one built from bytes is made anew in each call.
Measures measure(const Font& shared, const std::vector<std::uint8_t>& fontBytes) {
  Measures m;
  const std::vector<std::u16string> texts = {u"Hamburg AV 1234", u"Re\u0301my \u2133 \U0001F600", u"x\u0301\u27E8\u27E9",
                                             u"Student 12"};
  std::vector<Font> fonts = {shared, FontService::systemFont(11), *FontService::fontNamed("Times-BoldItalic", 13),
                             *FontService::fontNamed("DejaVu Serif", 9),
                             *FontService::fontFromData(fontBytes, 10)};  // a face of this thread's own
  for (const Font& font : fonts) {
    for (const std::u16string& t : texts) {
      const Layout layout(QString::fromStdU16String(t), font);
      m.widths.push_back(layout.typographicWidth());
      // A width of -1 marks a line without ink, which no real width can be mistaken for.
      m.inkWidths.push_back(layout.inkBounds() ? layout.inkBounds()->width : -1);
      for (auto g : font.glyphsForUnits(QString::fromStdU16String(t))) m.glyphs.push_back(g);
    }
    m.glyphs.push_back(font.glyphNamed("quoteright"));
    m.outlineSizes.push_back(font.outline(font.glyphForCodePoint(U'g')).elements().size());
  }

  gfx::Pixmap pixmap(200, 40);
  pixmap.fill(gfx::Rgba::white());
  {
    gfx::Context context = gfx::Context::forPixmap(pixmap);
    Layout(u"Drawn \u2133 AV", shared).draw(context, {4, 12}, gfx::Rgba::black());
    // Drawing is finished and the context gone before the pixels are read below.
    context.finish();
  }
  const QImage image = pixmap.image();
  for (int y = 0; y < image.height(); ++y) {
    // Counts pixels darker than mid-grey; the white background is 255 and adds nothing.
    for (int x = 0; x < image.width(); ++x) m.inkPixels += qGray(image.pixel(x, y)) < 128;
  }
  return m;
}

TEST(TextThreadTest, ThreadsShareFontsAndGetTheSameAnswers) {
  const Font shared = *FontService::fontNamed("Helvetica", 12);
  const std::vector<std::uint8_t> fontBytes = testsupport::readBytes(texttest::kDejaVuSansFile);
  // Sized before any thread starts, so the outer vector never reallocates. Each thread appends
  // only to its own element, which is why no lock is needed.
  std::vector<std::vector<Measures>> results(kThreads);
  // The extra place is for the main thread: none of the six begins until all have been created and
  // it arrives too.
  std::barrier start(kThreads + 1);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        // Registration runs alongside the lookups; each name is this thread's own.
        const std::string name = "RavTestThread" + std::to_string(t) + "x" + std::to_string(round);
        FontService::registerFontData(texttest::renamedDejaVuSans(name, name + " Full"));
        auto registered = FontService::fontNamed(name, 10);
        if (!registered || !FontService::fontNamed(name + " Full", 10)) {
          ADD_FAILURE() << name << " not found";
          // A skipped round leaves this thread's list short, so the count check after the join
          // fails as well.
          continue;
        }
        results[std::size_t(t)].push_back(measure(shared, fontBytes));
      }
    });
  }
  start.arrive_and_wait();
  for (std::thread& thread : threads) thread.join();

  // Read only after the join, when no thread can still be appending. Any round could serve as the
  // reference, as all must be equal.
  const Measures& reference = results[0].at(0);
  EXPECT_GT(reference.inkPixels, 0);
  for (const auto& perThread : results) {
    ASSERT_EQ(perThread.size(), std::size_t(kRounds));
    for (const Measures& m : perThread) EXPECT_TRUE(m == reference);
  }
}

}  // namespace
