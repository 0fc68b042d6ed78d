/*
 * Checks the ledger that orders, prices and evicts cache keys, first alone and then inside the
 * cache. A table test replays text steps against a fresh ledger per row and compares the state
 * after the last step. A second test shows that each key field tells keys apart, and the last runs
 * random operations on the cache fixture, checking consistency after each. Keys are built when a
 * step runs, so they carry the page's revision at that moment.
 */
#include "rastercache/RasterCacheLedger.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>

#include "rastercache/CacheFixture.h"

namespace {

// Pages are letters; a key is named by its page and a number ("p1", "q2"), the number standing in for its size.
using Ledger = rastercache::RasterCacheLedger<char>;
using Key = Ledger::Key;

// The name must be one letter followed by digits, or std::stoi throws. The generation and revision
// are read from the ledger now, so "p1" built after "bump p" is a different key from the "p1"
// built before it.
Key keyNamed(const std::string& name, const Ledger& ledger) {
  Key key;
  key.page = name[0];
  key.generation = ledger.generation;
  key.revision = ledger.revisionOf(key.page);
  // The number only tells keys of one page apart; the charge is a separate word of the step, so
  // "insert a1 10" costs 10, not 1.
  key.pixelWidth = std::stoi(name.substr(1));
  key.pixelHeight = 1;
  return key;
}

// Generation and revision are left out, so keys that differ only in those print the same name.
std::string nameOf(const Key& key) {
  return std::string(1, key.page) + std::to_string(key.pixelWidth);
}

// An empty list gives an empty string, which the rows use for "nothing evicted" and "nothing
// held".
std::string names(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += (text.empty() ? "" : " ") + nameOf(key);
  return text;
}

struct Case {
  const char* what;
  std::int64_t budget;
  // "insert p1 60", "insert p2 70 kept p1", "room 50 kept p1", "trim 0", "touch p1", "remove p1", "bump p",
  // "forget p"
  std::vector<std::string> steps;
  std::string order;    // after the last step, oldest first
  std::int64_t total;
  std::string evicted;  // by the last step
  // -1 leaves the result unchecked, while 0 is a real expectation, for a key not held. Rows that
  // list revisions must write the -1 out to reach the field after it.
  std::int64_t removed = -1;  // the result of a last "remove" step
  // Pages not listed here are not checked.
  std::map<char, std::uint64_t> revisions = {};
};

TEST(RasterCacheLedger, Cases) {
  const Case cases[] = {
      {"budget 100: A 60, B 30, then C 50 evicts A and stops", 100,
       {"insert a60 60", "insert b30 30", "insert c50 50"}, "b30 c50", 80, "a60"},
      {"a cost of 0 charges 1 byte", 100, {"insert a1 0"}, "a1", 1, ""},
      {"a negative cost charges 1 byte", 100, {"insert a1 -7"}, "a1", 1, ""},
      {"re-insert replaces the cost, counts once, makes it newest", 100,
       {"insert a1 10", "insert b1 10", "insert a1 30"}, "b1 a1", 40, ""},
      {"kept and inserted both stay over budget when the inserted fits alone", 100,
       {"insert k1 60", "insert n1 70 kept k1"}, "k1 n1", 130, ""},
      {"an inserted key larger than the budget goes, the kept one stays", 100,
       {"insert k1 60", "insert n1 120 kept k1"}, "k1", 60, "n1"},
      {"an inserted key that is the kept key stays even alone over budget", 100,
       {"insert a1 10", "insert k1 150 kept k1"}, "k1", 150, "a1"},
      {"without a kept key an oversized insert empties the ledger", 100,
       {"insert a1 10", "insert b1 150"}, "", 0, "a1 b1"},
      {"eviction skips the kept key in the middle of the order", 100,
       {"insert k1 40", "insert a1 40", "insert b1 40 kept k1"}, "k1 b1", 80, "a1"},
      {"trim to the total evicts nothing", 100, {"insert a1 10", "insert b1 20", "trim 30"}, "a1 b1", 30, ""},
      {"trim to 0 keeps the newest", 100, {"insert a1 10", "insert b1 20", "insert c1 30", "trim 0"}, "c1", 30,
       "a1 b1"},
      {"trim stops once under the limit", 100, {"insert a1 10", "insert b1 20", "insert c1 30", "trim 50"},
       "b1 c1", 50, "a1"},
      {"touch of a key not held changes nothing", 100, {"insert a1 10", "insert b1 10", "touch z9"}, "a1 b1", 20,
       ""},
      {"touch makes a held key newest", 100, {"insert a1 10", "insert b1 10", "touch a1"}, "b1 a1", 20, ""},
      {"remove returns the cost", 100, {"insert a1 10", "insert b1 20", "remove a1"}, "b1", 20, "", 10},
      {"remove of a key not held returns 0", 100, {"insert a1 10", "remove b1"}, "a1", 10, "", 0},
      {"bumpRevision lets go of every key of the page only", 100,
       {"insert p1 10", "insert q1 20", "insert p2 30", "bump p"}, "q1", 20, "p1 p2", -1, {{'p', 1}, {'q', 0}}},
      {"keys made after a bump carry the new revision and survive the next bump of another page", 100,
       {"bump p", "bump p", "insert p1 10", "bump q"}, "p1", 10, "", -1, {{'p', 2}, {'q', 1}}},
      {"forget lets go of the page's keys and its revision", 100,
       {"bump p", "insert p1 10", "insert q1 5", "forget p"}, "q1", 5, "p1", -1, {{'p', 0}}},
      {"room that is free already evicts nothing", 100, {"insert a1 40", "insert b1 20", "room 40"}, "a1 b1", 60,
       ""},
      {"room evicts oldest first until the bytes fit beside the rest", 100,
       {"insert a1 30", "insert b1 30", "insert c1 30", "room 50"}, "c1", 30, "a1 b1"},
      {"room spares the kept key wherever it stands", 100,
       {"insert k1 30", "insert a1 30", "insert b1 30", "room 40 kept k1"}, "k1 b1", 60, "a1"},
      {"room for more than the budget leaves only the kept key", 100,
       {"insert k1 30", "insert a1 30", "room 150 kept k1"}, "k1", 30, "a1"},
      {"an insert after making room evicts nothing more", 100,
       {"insert a1 30", "insert b1 30", "insert c1 30", "room 40", "insert d1 40"}, "b1 c1 d1", 100, ""},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ledger ledger(c.budget);
    // Each step overwrites or clears this, so after the loop it holds what the last step alone let
    // go.
    std::vector<Key> evicted;
    std::int64_t removed = -1;
    for (const std::string& step : c.steps) {
      std::istringstream words(step);
      std::string verb, name, keptWord, keptName;
      // For "room" and "trim" the second word is a byte count, so `name` is parsed as a number
      // there.
      words >> verb >> name;
      if (verb == "insert") {
        std::int64_t cost = 0;
        // When a step has no "kept" part the extraction fails and keptWord stays empty, so no kept
        // key is passed.
        words >> cost >> keptWord >> keptName;
        std::optional<Key> kept;
        if (keptWord == "kept") kept = keyNamed(keptName, ledger);
        evicted = ledger.insert(keyNamed(name, ledger), cost, kept);
      } else if (verb == "room") {
        words >> keptWord >> keptName;
        std::optional<Key> kept;
        if (keptWord == "kept") kept = keyNamed(keptName, ledger);
        // The argument is the size about to arrive. With three keys of 30 and a budget of 100,
        // "room 50" drops a1 (60 + 50 = 110, still too much), then b1 (30 + 50 = 80, fits).
        evicted = ledger.makeRoom(std::stoll(name), kept);
      } else if (verb == "trim") {
        evicted = ledger.trim(std::stoll(name));
      } else if (verb == "touch") {
        ledger.touch(keyNamed(name, ledger));
        // Cleared so that evictions by an earlier insert are not taken for this step's.
        evicted.clear();
      } else if (verb == "remove") {
        removed = ledger.remove(keyNamed(name, ledger));
        evicted.clear();
      } else if (verb == "bump") {
        evicted = ledger.bumpRevision(name[0]);
      } else if (verb == "forget") {
        evicted = ledger.forget(name[0]);
      }
    }
    EXPECT_EQ(names(ledger.order), c.order);
    EXPECT_EQ(ledger.total, c.total);
    EXPECT_EQ(names(evicted), c.evicted);
    // A key listed twice in the order, or a cost left behind by a removed key, would make the two
    // sizes differ.
    EXPECT_EQ(ledger.cost.size(), ledger.order.size());
    // The limit given to trim counts for that call only and must not replace the budget.
    EXPECT_EQ(ledger.budget, c.budget);
    if (c.removed >= 0) {
      EXPECT_EQ(removed, c.removed);
    }
    for (const auto& [page, revision] : c.revisions) EXPECT_EQ(ledger.revisionOf(page), revision) << page;
  }
}

// Each variant changes one field of the base. If equality ignored a field, its variant would count
// as a re-insert of the base, leaving 10 keys and a total of 100 instead of 11 and 110.
TEST(RasterCacheLedger, KeysDifferInEveryField) {
  using CacheKey = rastercache::MatchedRasterCache::Key;
  const CacheKey base{core::Uuid::random(), 1, 2, 300, 400, 5, 6, -1, -1, 1};
  std::vector<CacheKey> variants(10, base);
  variants[0].page = core::Uuid::random();
  variants[1].generation++;
  variants[2].revision++;
  variants[3].pixelWidth++;
  variants[4].pixelHeight++;
  variants[5].phaseX++;
  variants[6].phaseY++;
  variants[7].tileX = 0;
  variants[8].tileY = 0;
  variants[9].displayBox = 0;
  // The budget of 1 MiB is far above the 110 bytes charged, so no eviction can disturb the count.
  rastercache::RasterCacheLedger<core::Uuid> ledger(1 << 20);
  ledger.insert(base, 10, std::nullopt);
  for (std::size_t i = 0; i < variants.size(); ++i) {
    EXPECT_FALSE(variants[i] == base) << "field " << i;
    ledger.insert(variants[i], 10, std::nullopt);
  }
  EXPECT_EQ(ledger.order.size(), 11u) << "every field must take part in equality and hashing";
  EXPECT_EQ(ledger.total, 110);
}

// Random ledger and cache operations: after every step `order` and `cost` hold the same keys once, `total`
// is their sum and `images` holds exactly the ledger's keys.
class LedgerInvariants : public rastercache::testing::CacheTest {};

TEST_F(LedgerInvariants, HoldAfterEveryRandomStep) {
  // The fixed seed repeats the run for one build only: the pick calls inside an argument list may
  // be evaluated in any order, and the distribution's algorithm differs between standard
  // libraries.
  std::mt19937 random(2718);
  const core::Uuid pages[] = {pageA, pageB, core::Uuid::random()};
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const auto randomKey = [&] {
    // The ranges are small on purpose of collision: 3 pages, 6 widths, 2 heights, 4 values of the
    // next argument and 2 of the last give 288 combinations, so random steps often hit keys
    // already held.
    return currentKey(pages[pick(3)], 100 + pick(6), 100 + pick(2), pick(3) == 0 ? pick(3) : -1, -1, pick(2));
  };
  for (int step = 0; step < 4000; ++step) {
    // Four of the ten values store, so the cache fills faster than the single-value operations
    // empty it.
    const int operation = pick(10);
    if (operation <= 3) {
      store(randomKey(), std::int64_t(pick(20)) << 20);  // up to 19 MiB against a 48 MiB budget
    } else if (operation == 4) {
      peek().touch(randomKey());
    } else if (operation == 5) {
      peek().remove(randomKey());
    } else if (operation == 6) {
      peek().bumpRevision(pages[pick(3)]);
    } else if (operation == 7) {
      peek().forget(pages[pick(3)]);
    } else if (operation == 8) {
      cache->trimForPressure(pick(2) == 0);
    } else {
      const auto order = peek().state().ledger.order;
      // Pins one of the keys held now. The empty case is split off because pick(0) would ask the
      // distribution for the invalid range 0 to -1.
      cache->pinnedFit = order.empty() ? std::nullopt : std::optional(order[pick(int(order.size()))]);
    }
    expectConsistent();
    // FAIL leaves the test at the first broken step, whose number and operation are then the ones
    // to look at.
    if (HasFailure()) FAIL() << "after step " << step << " (operation " << operation << ")";
    const auto ledger = peek().state().ledger;
    // Pinned and inserted are at most 19 MiB each, 38 together against 48. With larger costs this
    // could fail, as a kept and an inserted key may both stay over budget.
    ASSERT_LE(ledger.total, ledger.budget);  // a kept and an inserted raster fit together
  }
}

}  // namespace
