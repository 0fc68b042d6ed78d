// The thumbnail store's bookkeeping: which pages wait, the one render under way, edits that outdate renders,
// and the back-off of pages whose render keeps failing. Drawing is in ThumbnailRendering.cpp.

#include "rastercache/ThumbnailStore.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScreen>

#include <algorithm>
#include <vector>

#include "platform/core/MainThread.h"
#include "platform/core/Settings.h"
#include "raster/MatchedRasterSwitch.h"
#include "rastercache/MatchedPageRenderer.h"
#include "rastercache/MatchedRasterCache.h"

namespace rastercache {

namespace {

// Without a QGuiApplication, QGuiApplication::primaryScreen() is not asked; the empty result
// becomes kScaleWithoutScreen in screenScale().
std::optional<double> primaryScreenScale() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  return screen->devicePixelRatio();
}

}  // namespace

ThumbnailStore::ThumbnailStore() : ThumbnailStore(Environment{}) {}

// Members are initialised in the order they are declared, so cache_ is bound before clock_ falls
// back to the cache's own clock. hasPageObject_ has no default and may stay empty, so it is tested
// before each call.
ThumbnailStore::ThumbnailStore(Environment environment, QObject* parent)
    : QObject(parent),
      cache_(environment.cache ? *environment.cache : MatchedRasterCache::shared()),
      clock_(environment.clock ? *environment.clock : cache_.clock()),
      renderer_(environment.renderer ? std::move(environment.renderer) : std::make_shared<MatchedPageRenderer>()),
      matchedEnabled_(environment.matchedEnabled ? std::move(environment.matchedEnabled) : [] {
        return raster::matchedRasterEnabled(core::Settings::shared(), QProcessEnvironment::systemEnvironment());
      }),
      screenScale_(environment.screenScale ? std::move(environment.screenScale) : primaryScreenScale),
      hasPageObject_(std::move(environment.hasPageObject)) {}

ThumbnailStore::~ThumbnailStore() {
  // A render still under way stops at its next poll; its result finds the store gone and is dropped.
  for (const auto& [index, flag] : renderFlags) flag->cancel();
  if (pumpWork) clock_.cancelTimer(*pumpWork);
  for (const auto& [index, timer] : retryTimers) clock_.cancelTimer(timer);
}

// The document is held weakly: render() locks it for each page and finds no page once it is gone.
void ThumbnailStore::link(std::weak_ptr<pdf::Document> document, document::PageOverlays overlays) {
  pdf = std::move(document);
  pageOverlays = std::move(overlays);
}

std::set<int> ThumbnailStore::imagePages() const {
  std::set<int> pages;
  for (const auto& [index, image] : images) pages.insert(index);
  return pages;
}

QImage ThumbnailStore::image(int index) const {
  const auto found = images.find(index);
  return found == images.end() ? QImage() : found->second;
}

double ThumbnailStore::screenScale() const { return screenScale_().value_or(kScaleWithoutScreen); }

qsizetype ThumbnailStore::imageBytes() const {
  qsizetype bytes = 0;
  for (const auto& [index, image] : images) bytes += image.sizeInBytes();
  return bytes;
}

qsizetype ThumbnailStore::hiddenImageBytes() const {
  qsizetype bytes = 0;
  for (const auto& [index, image] : images)
    if (!visible.contains(index)) bytes += image.sizeInBytes();
  return bytes;
}

void ThumbnailStore::trimHiddenImages() {
  qsizetype bytes = hiddenImageBytes();
  if (bytes <= kHiddenImageBudget) return;
  // A page without a lastShown entry counts as 0 and is dropped first. With four hidden images of
  // 10 MiB each, the 40 MiB exceed the 32 MiB budget, the oldest goes, and the loop stops at 30.
  std::vector<std::pair<std::uint64_t, int>> hidden;  // last shown, index
  for (const auto& [index, image] : images) {
    if (visible.contains(index)) continue;
    const auto shown = lastShown.find(index);
    hidden.emplace_back(shown == lastShown.end() ? 0 : shown->second, index);
  }
  std::sort(hidden.begin(), hidden.end());
  for (const auto& [shown, index] : hidden) {
    if (bytes <= kHiddenImageBudget) break;
    const auto found = images.find(index);
    bytes -= found->second.sizeInBytes();
    images.erase(found);
    lastShown.erase(index);
  }
}

void ThumbnailStore::pageAppeared(int index) {
  visible.insert(index);
  lastShown[index] = ++shownClock;
  if (images.contains(index) && !stale.contains(index)) return;
  // A page that is backing off is queued here too, but pump() drops it again and leaves it to its
  // retry timer.
  enqueue(index);
  // The render under way ends in pumpNextTurn(), which reaches this page.
  if (running) return;
  schedulePump(false);
}

void ThumbnailStore::pageDisappeared(int index) {
  // Stamped only if the row was really visible, so a repeated call does not make the page look
  // recently shown.
  if (visible.erase(index)) lastShown[index] = ++shownClock;
  std::erase(pending, index);
  if (const auto found = renderFlags.find(index); found != renderFlags.end()) {
    // Cancelling does not clear running: the render still reports to complete(), which refuses its
    // image and queues the page again if its row has come back meanwhile.
    found->second->cancel();
    renderFlags.erase(found);
  }
  trimHiddenImages();
}

void ThumbnailStore::enqueue(int index) {
  // A page that comes into view again goes to the back.
  std::erase(pending, index);
  pending.push_back(index);
}

void ThumbnailStore::invalidate(const std::set<int>& pages, bool matchedRasters) {
  const std::shared_ptr<pdf::Document> document = pdf.lock();
  if (matchedRasters && document) cache_.invalidatePages(std::vector<int>(pages.begin(), pages.end()), document);
  bool pumpWanted = false;
  for (const int index : pages) {
    if (index < 0) continue;
    // One counter serves all pages, so each edit gets a new number. A render started at epoch 4
    // and finished after this sets 7 no longer matches in complete(), and its image is not stored.
    editEpoch[index] = ++epochClock;
    stale.insert(index);
    // An edit may have mended what failed: the page is tried again without waiting.
    resetBackOff(index);
    if (visible.contains(index)) {
      // The old image stays on screen until the new one arrives.
      enqueue(index);
      pumpWanted = true;
    } else {
      // An outdated image off screen has no use; the page renders anew when its row returns.
      images.erase(index);
    }
  }
  if (pumpWanted) schedulePump(true);
}

void ThumbnailStore::schedulePump(bool delayed) {
  if (running) return;
  if (pumpWork) clock_.cancelTimer(*pumpWork);
  pumpWork.reset();
  if (!delayed) {
    pump();
    return;
  }
  QPointer<ThumbnailStore> weakSelf(this);
  pumpWork = clock_.startTimer(kPumpDelay, [weakSelf] {
    if (!weakSelf) return;
    weakSelf->pumpWork.reset();
    weakSelf->pump();
  });
}

void ThumbnailStore::pump() {
  if (running) return;
  // Pages backing off after a failure are brought back by their own timer.
  std::erase_if(pending, [this](int index) {
    return !visible.contains(index) || (images.contains(index) && !stale.contains(index)) ||
           retryTimers.contains(index);
  });
  if (pending.empty()) return;
  const int index = pending.front();
  pending.pop_front();
  // Set before render(), which may finish within the call and clear it through complete(); set
  // afterwards, it would stay true and block every later pump.
  running = true;
  render(index, epochOf(index));
}

// Posted rather than called, so that pages drawn at once do not nest pump(), render() and
// complete() ever deeper.
void ThumbnailStore::pumpNextTurn() {
  QPointer<ThumbnailStore> weakSelf(this);
  core::postToMain(this, [weakSelf] {
    if (weakSelf) weakSelf->pump();
  });
}

// An empty epoch never equals a number, so a page's first edit also outdates a render begun before
// it.
ThumbnailStore::Epoch ThumbnailStore::epochOf(int index) const {
  const auto found = editEpoch.find(index);
  return found == editEpoch.end() ? Epoch() : Epoch(found->second);
}

void ThumbnailStore::complete(int index, Epoch epoch, std::optional<QImage> image,
                              const std::shared_ptr<raster::CancelFlag>& flag) {
  renderFlags.erase(index);
  running = false;
  const bool current = epochOf(index) == epoch;
  const bool cancelled = flag->isCancelled();
  // A null QImage inside the optional still counts as a result: it is stored and not retried. Only
  // an empty optional, for a current and uncancelled render, leads to the back-off.
  if (image && current && !cancelled) {
    stale.erase(index);
    images[index] = std::move(*image);
    resetBackOff(index);
    trimHiddenImages();
    emit changed();
  } else if (visible.contains(index)) {
    // Too late for an edit, or cancelled: tried again at once. Failed: tried again after a back-off, so a page
    // that always fails does not render on every turn.
    if (!image && current && !cancelled) backOff(index);
    else enqueue(index);
  }
  pumpNextTurn();
}

// Successive failures wait 0.4, 0.8, 1.6, 3.2, 6.4 and then 8 seconds, since 12.8 is capped. The
// delay is remembered after its timer fires, and is forgotten on a stored image or an edit.
void ThumbnailStore::backOff(int index) {
  const auto last = retryDelay.find(index);
  const double delay = last == retryDelay.end() ? kFirstRetryDelay : std::min(last->second * 2, kLastRetryDelay);
  retryDelay[index] = delay;
  if (const auto timer = retryTimers.find(index); timer != retryTimers.end()) clock_.cancelTimer(timer->second);
  QPointer<ThumbnailStore> weakSelf(this);
  retryTimers[index] = clock_.startTimer(delay, [weakSelf, index] {
    if (!weakSelf) return;
    ThumbnailStore& store = *weakSelf;
    // Erased before the pump, which skips pages that still have a timer entry.
    store.retryTimers.erase(index);
    if (!store.visible.contains(index) || (store.images.contains(index) && !store.stale.contains(index))) return;
    store.enqueue(index);
    store.schedulePump(false);
  });
}

// The timer's entry must go along with the timer: left behind, it would make pump() skip the page
// with nothing to bring it back.
void ThumbnailStore::resetBackOff(int index) {
  retryDelay.erase(index);
  if (const auto timer = retryTimers.find(index); timer != retryTimers.end()) {
    clock_.cancelTimer(timer->second);
    retryTimers.erase(timer);
  }
}

}  // namespace rastercache
