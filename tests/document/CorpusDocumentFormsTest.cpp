// The real forms of the corpus opened into the document and filled: every page visited, values written page
// by page, buttons kept as states, and the painted names those the form layer makes for the values.

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>

#include "DocumentFixtures.h"
#include "RecordingPageImageCaches.h"
#include "document/PDFFileDocument.h"
#include "forms/FontDocumentScope.h"
#include "forms/NameDrawOps.h"
#include "platform/pdf/Document.h"
#include "support/TestSupport.h"

namespace {

using document::PDFFileDocument;
using forms::FormFieldItem;
using namespace documenttest;

// Matches by substring of the PostScript name, so a prefix or suffix around it does not matter.
// One such op is enough for the test to skip comparing its whole page.
bool replayFilterMayDrop(const forms::NameDrawOp& op) {
  const QString font = QString::fromStdString(op.font.postScriptName());
  return font.contains("AbcPrint") || font.contains("AbcDN") || font.contains("Dotted") || font.contains("KG");
}

TEST(CorpusDocumentFormsTest, FilledFormsReachEveryPageAsItIsVisited) {
  RAV_REQUIRE_CORPUS();
  ensureApplication();
  RecordingPageImageCaches caches;
  int forms = 0;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    if (!testsupport::isUnencryptedForm(row)) continue;
    const std::string file = row.at("file");
    SCOPED_TRACE(file);
    std::unique_ptr<PDFFileDocument> document;
    try {
      document = PDFFileDocument::initWithData(testsupport::readBytes(testsupport::corpusFile(file)));
    } catch (const std::exception& error) {
      // Recorded without ending the test: the remaining files still run, and this one is not
      // counted in forms.
      ADD_FAILURE() << error.what();
      continue;
    }
    const auto& items = document->formIndex().items;
    forms::FieldValues filled;
    for (const auto& item : items) {
      if (item.kind == FormFieldItem::Kind::checkbox || item.kind == FormFieldItem::Kind::radio) {
        // Buttons hold their state, never a text: on or off, or the radio group's chosen state.
        const auto value = document->fieldValues().find(item.name);
        // A button without a stored value passes; only a value that is present must be a valid
        // state.
        if (value != document->fieldValues().end()) {
          const bool isState = item.kind == FormFieldItem::Kind::radio
                                   ? std::find(item.choices.begin(), item.choices.end(), value->second) != item.choices.end()
                                   : value->second == "0" || value->second == "1";
          EXPECT_TRUE(isState) << item.name.toStdString() << " " << value->second.toStdString();
        }
      } else if (item.kind == FormFieldItem::Kind::text && !item.readOnly) {
        // The number is the map's size before insertion, so the first name gets "Łódź 1". A name
        // met again is overwritten, and its last text is the one merged.
        filled[item.name] = QStringLiteral("Łódź %1").arg(filled.size() + 1);
      }
    }
    document->mergeFieldValues(filled);
    const int pages = document->pdf()->pageCount();
    // Last page first, so three pages are visited as 2, 1, 0 and no page relies on an earlier one
    // having been visited.
    for (int page = pages - 1; page >= 0; --page) {
      document->goToPage(page, true);
      EXPECT_FALSE(document->stalePages().contains(page)) << page;
    }
    EXPECT_TRUE(document->stalePages().empty());

    forms::DocumentFont::FontDocumentScope scope(document->pdf()->stableID());
    // Built from the document's merged values rather than from filled, so button states and values
    // already in the file count too.
    const auto made =
        forms::makeNameDrawOps(document->fieldValues(), document->cachedSlots(),
                               document->formStyle());
    for (int page = 0; page < pages; ++page) {
      std::vector<forms::NameDrawOp> expected;
      for (const auto& op : made)
        if (op.pageIndex == page) expected.push_back(op);
      const auto painted = document->nameDrawOps(page);
      // The comparison includes order, and a page with no expected ops must paint none, since
      // none_of holds for an empty list.
      if (std::none_of(expected.begin(), expected.end(), replayFilterMayDrop)) {
        EXPECT_EQ(painted, expected) << "page " << page;
      }
    }
    ++forms;
  }
  // Keeps the test from passing when few or no manifest rows qualify: at least six forms must get
  // through the whole loop.
  EXPECT_GT(forms, 5);
}

}  // namespace
