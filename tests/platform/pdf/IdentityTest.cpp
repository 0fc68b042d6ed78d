/*
 * Checks the identities that documents and pages hand out, and the raster revision counter. An
 * identity is made on first request and then stays fixed for that object, also when several
 * threads ask at once; opening the same bytes again gives new ones.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Fixtures.h"

namespace {

TEST(IdentityTest, PageIdentityIsMadeOnFirstRequestAndThenFixed) {
  auto document = pdftest::documentWithPageSizes({{100, 100}, {200, 200}});
  auto page = document->page(0);
  // Must come before the first stableID() call, which creates the identity.
  EXPECT_FALSE(page->existingStableID().has_value());
  const core::Uuid id = page->stableID();
  EXPECT_FALSE(id.isNull());
  EXPECT_EQ(page->existingStableID(), id);
  EXPECT_EQ(page->stableID(), id);
  EXPECT_NE(document->page(1)->stableID(), id);
  EXPECT_NE(document->stableID(), id);
}

TEST(IdentityTest, ConcurrentFirstRequestsAgree) {
  for (int round = 0; round < 20; ++round) {
    // Only a first request can race, so each round needs a new document.
    auto document = pdf::Document::createBlank();
    auto page = document->page(0);
    // Sized before the threads start: each writes only its own elements and nothing reallocates.
    std::vector<core::Uuid> pageIds(8), documentIds(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 8; ++i)
      threads.emplace_back([&, i] {
        pageIds[i] = page->stableID();
        documentIds[i] = document->stableID();
      });
    for (auto& t : threads) t.join();
    // A set drops duplicates, so size 1 means all eight threads got the same identity.
    EXPECT_EQ(std::set<core::Uuid>(pageIds.begin(), pageIds.end()).size(), 1u);
    EXPECT_EQ(std::set<core::Uuid>(documentIds.begin(), documentIds.end()).size(), 1u);
  }
}

TEST(IdentityTest, ReopeningGivesNewIdentities) {
  auto document = pdftest::documentWithPageSizes({{100, 100}});
  auto again = pdf::Document::open(document->openedBytes());
  EXPECT_NE(document->stableID(), again->stableID());
  EXPECT_NE(document->page(0)->stableID(), again->page(0)->stableID());
}

TEST(IdentityTest, RasterRevisionStartsAtZeroAndKeepsWhatIsSet) {
  auto document = pdf::Document::createBlank();
  EXPECT_EQ(document->rasterRevision(), 0u);
  for (int i = 0; i < 3; ++i) document->setRasterRevision(document->rasterRevision() + 1);
  EXPECT_EQ(document->rasterRevision(), 3u);
}

}  // namespace
