#pragma once
// A thumbnail store over the test cache (manual clock, fake renderer on the real queue) and a generated
// document of bar pages, with counters of what the store did.

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/Document.h"
#include "rastercache/BarPages.h"
#include "rastercache/CacheFixture.h"
#include "rastercache/ThumbnailStore.h"

namespace rastercache::testing {

class ThumbnailTest : public CacheTest {
 protected:
  ~ThumbnailTest() override;

  // The environment of the fixture's stores: this cache and clock, the fake renderer unless another is set,
  // screen scale 2.
  ThumbnailStore::Environment environment();
  // Opens the document and makes a store for it (matched rendering as `matched` says then).
  void open(const std::string& pdfBytes);
  // A new store over the document, counting its renders and stored images.
  std::unique_ptr<ThumbnailStore> makeStore();
  // Runs events until the store has no render under way and the cache's queue is idle, then a few turns more
  // (pages waiting for a timer stay waiting).
  bool settle();
  // The page indices the fake renderer was asked for, in order (thumbnail jobs only).
  std::vector<int> renderedPages();

  bool matched = true;
  std::optional<double> scale = 2.0;
  std::shared_ptr<PageRenderer> thumbnailRenderer;  // the fake renderer when null
  std::shared_ptr<pdf::Document> document;
  std::unique_ptr<ThumbnailStore> store;
  int renders = 0;  // renders started, on either path
  int stored = 0;   // changed() signals
};

// The mean difference of two images over the red, green and blue channels, 0 ... 255; 255 for sizes that
// differ.
double meanDifference(const QImage& a, const QImage& b);

}  // namespace rastercache::testing
