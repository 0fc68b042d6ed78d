// The crafted files through the form layer: the index, the embedded fonts and the appearance replays read
// each one without a MuPDF error.

#include <gtest/gtest.h>

#include "FixturePdf.h"
#include "PrivateFontFolder.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FormIndex.h"
#include "forms/ReplayPlacements.h"
#include "platform/pdf/Document.h"
#include "support/CraftedFiles.h"

namespace forms {
namespace {

TEST(CraftedFilesForms, IndexFontsAndReplaysReadEveryKind) {
  formstest::PrivateFontFolder folder;
  for (const auto& crafted : testsupport::craftedFiles()) {
    SCOPED_TRACE(crafted.name);
    const auto document = formstest::openDocument(crafted.bytes);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), crafted.reachablePages);
    DocumentFont::registerEmbeddedFonts(*document);
    DocumentFont::registerEmbeddedFontsFromData(crafted.bytes, document->stableID());
    AppearanceReplay::prepare(*document, crafted.bytes);
    const FormIndex index = buildFormIndex(*document);
    EXPECT_TRUE(index.formSlots.empty());
    AppearanceReplay::forgetDocument(document->stableID());
  }
}

}  // namespace
}  // namespace forms
