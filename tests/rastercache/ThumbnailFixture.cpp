/*
 * Makes thumbnail stores over the test cache and runs the event loop until their work is over. The
 * cache, clock and renderer are fixed when a store is made, while `matched` and `scale` are read
 * through callbacks into the fixture whenever the store asks. The overlay provider and the
 * changed() handler feed the counters that tests compare, and these carry on from one store to the
 * next.
 */
#include "rastercache/ThumbnailFixture.h"

#include <QCoreApplication>

#include <cstdlib>

namespace rastercache::testing {

ThumbnailTest::~ThumbnailTest() {
  // The store goes first, since it uses the cache and calls back into this fixture; events still
  // queued then run while the fixture's members exist.
  store.reset();
  QCoreApplication::processEvents();
}

ThumbnailStore::Environment ThumbnailTest::environment() {
  ThumbnailStore::Environment environment;
  environment.cache = cache.get();
  environment.clock = &clock;
  environment.renderer = thumbnailRenderer ? thumbnailRenderer : renderer;
  environment.matchedEnabled = [this] { return matched; };
  environment.screenScale = [this] { return scale; };
  return environment;
}

void ThumbnailTest::open(const std::string& pdfBytes) {
  document = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(pdfBytes.data()), pdfBytes.size()));
  store = makeStore();
}

std::unique_ptr<ThumbnailStore> ThumbnailTest::makeStore() {
  auto made = std::make_unique<ThumbnailStore>(environment());
  made->link(document, [this](int) {
    ++renders;
    return std::vector<forms::NameDrawOp>{};
  });
  QObject::connect(made.get(), &ThumbnailStore::changed, [this] { ++stored; });
  return made;
}

bool ThumbnailTest::settle() {
  const auto idle = [&] {
    return (!store || !store->running) && !cache->running && cache->high.empty() && cache->low.empty();
  };
  // Completions pump on a later turn, which may start the next render: idle only when it stays so.
  for (int round = 0; round < 100; ++round) {
    if (!waitUntil(idle)) return false;
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    if (idle()) return true;
  }
  return false;
}

std::vector<int> ThumbnailTest::renderedPages() {
  std::vector<int> pages;
  // The snapshot's page numbers start at 1, the indices here at 0.
  for (const RenderCall& call : renderer->recordedCalls())
    if (call.thumbnail) pages.push_back(static_cast<int>(call.snapshot->pageNumber - 1));
  return pages;
}

double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 255;
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  double total = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    // Counts width * 3 bytes, not the whole scan line, because QImage pads its lines to a multiple
    // of four bytes.
    for (int i = 0; i < x.width() * 3; ++i) total += std::abs(int(p[i]) - int(q[i]));
  }
  return total / (double(x.width()) * x.height() * 3);
}

}  // namespace rastercache::testing
