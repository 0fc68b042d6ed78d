// Threads that make and paint the names of two documents at the same time, each in its own document's
// font scope, get that document's embedded face and paint the same as one thread alone. Meant to run under
// ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ClassWorksheet.h"
#include "FixturePdf.h"
#include "PrivateFontFolder.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/NameDrawOps.h"
#include "forms/NamePainting.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Document.h"

namespace forms {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 6;

struct Worksheet {
  std::shared_ptr<pdf::Document> document;
  std::vector<FormSlot> formSlots;
  std::string embeddedFace;  // the PostScript name of the face embedded as "ClassHand"
};

Worksheet openWorksheet(const std::string& fontFile, const std::string& face) {
  Worksheet w{formstest::openDocument(formstest::classWorksheet(1, fontFile)), {}, face};
  DocumentFont::registerEmbeddedFonts(*w.document);
  w.formSlots = buildFormIndex(*w.document).formSlots;
  return w;
}

// The page's names painted into a display list, then the list into a pixmap.
gfx::Pixmap paintNames(const std::vector<NameDrawOp>& ops) {
  mupdf::DisplayListRef list;
  {
    gfx::Context context = gfx::Context::forDisplayList(list, {0, 0, 612, 792});
    for (const NameDrawOp& op : ops) drawNameOp(op, context);
  }
  gfx::Pixmap pixmap(306, 396);
  gfx::Context context = gfx::Context::forPixmap(pixmap, 0.5);
  context.drawDisplayList(list);
  context.finish();
  return pixmap;
}

bool samePixels(const gfx::Pixmap& a, const gfx::Pixmap& b) {
  return a.stride() == b.stride() && a.height() == b.height() &&
         std::memcmp(a.samples(), b.samples(), std::size_t(a.stride()) * std::size_t(a.height())) == 0;
}

TEST(ConcurrentNamePainting, FourThreadsTwoDocumentsEachWithItsOwnFaces) {
  const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  // Faces other tests do not look up by name: an embedded face also answers to its own PostScript name.
  const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!std::filesystem::exists(serif) || !std::filesystem::exists(sans)) GTEST_SKIP() << "DejaVu fonts missing";
  formstest::PrivateFontFolder folder;
  const Worksheet worksheets[2] = {openWorksheet(serif, "DejaVuSerif"), openWorksheet(sans, "DejaVuSansMono")};
  const FieldValues values = formstest::classListValues(1);

  // What one thread alone paints, per document.
  std::vector<gfx::Pixmap> expected;
  for (const Worksheet& w : worksheets) {
    DocumentFont::FontDocumentScope scope(w.document->stableID());
    expected.push_back(paintNames(makeNameDrawOps(values, w.formSlots, FormTextStyle{})));
  }
  ASSERT_FALSE(samePixels(expected[0], expected[1])) << "the two faces paint differently";

  std::atomic<int> wrongFaces = 0;
  std::atomic<int> wrongPixels = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const Worksheet& w = worksheets[t % 2];
      DocumentFont::FontDocumentScope scope(w.document->stableID());
      for (int round = 0; round < kRounds; ++round) {
        const std::vector<NameDrawOp> ops = makeNameDrawOps(values, w.formSlots, FormTextStyle{});
        for (const NameDrawOp& op : ops) {
          if (op.text.startsWith(QStringLiteral("Szkoła")) && op.font.face().names().postScriptName != w.embeddedFace)
            ++wrongFaces;
        }
        if (!samePixels(paintNames(ops), expected[std::size_t(t % 2)])) ++wrongPixels;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrongFaces, 0);
  EXPECT_EQ(wrongPixels, 0);
}

}  // namespace
}  // namespace forms
