// The ledger walks its LRU order linearly on every operation. The drawing path touches a key after looking
// its image up in the cache's hash map; the touch should stay within a small multiple of that lookup for the
// number of rasters a 48 MiB budget holds (a dozen full pages, up to a few hundred strip cells).
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "platform/core/Uuid.h"
#include "rastercache/RasterCacheLedger.h"

namespace {

using Ledger = rastercache::RasterCacheLedger<core::Uuid>;
using Key = Ledger::Key;

std::vector<Key> keysFor(int count) {
  std::vector<Key> keys;
  const core::Uuid page = core::Uuid::random();
  for (int i = 0; i < count; ++i) keys.push_back(Key{page, 0, 0, 2400, 256, 0, 0, 0, i, 1});
  return keys;
}

Ledger filled(const std::vector<Key>& keys) {
  Ledger ledger(std::int64_t{1} << 40);
  for (const Key& key : keys) ledger.insert(key, 2400 * 256 * 4, std::nullopt);
  return ledger;
}

// Peer: the image lookup the drawing path makes before touching.
void lookup(benchmark::State& state) {
  const auto keys = keysFor(static_cast<int>(state.range(0)));
  std::unordered_map<Key, int, Ledger::KeyHash> images;
  for (const Key& key : keys) images.emplace(key, 0);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(images.find(keys[next]));
    next = (next + 7) % keys.size();
  }
}

void touch(benchmark::State& state) {
  const auto keys = keysFor(static_cast<int>(state.range(0)));
  Ledger ledger = filled(keys);
  std::size_t next = 0;
  for (auto _ : state) {
    ledger.touch(keys[next]);
    next = (next + 7) % keys.size();
  }
  benchmark::DoNotOptimize(ledger.order.data());
}

// Storing a raster into a full ledger: one eviction per insert.
void insertEvicting(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto keys = keysFor(count * 2);
  Ledger ledger(std::int64_t{count} * 2400 * 256 * 4);
  for (int i = 0; i < count; ++i) ledger.insert(keys[i], 2400 * 256 * 4, std::nullopt);
  std::size_t next = count;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ledger.insert(keys[next], 2400 * 256 * 4, keys[0]));
    next = next + 1 == keys.size() ? 1 : next + 1;
  }
}

BENCHMARK(lookup)->Arg(12)->Arg(48)->Arg(192);
BENCHMARK(touch)->Arg(12)->Arg(48)->Arg(192);
BENCHMARK(insertEvicting)->Arg(12)->Arg(48)->Arg(192);

}  // namespace

BENCHMARK_MAIN();
