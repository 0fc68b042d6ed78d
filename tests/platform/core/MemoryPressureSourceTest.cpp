/*
 * Checks how memory readings become pressure events. A source built with Watch::none gets its
 * readings through feed(), which makes the sequence of signals exact: level() follows each
 * reading, while the signal goes out only when a reading is higher than the one before. The rule
 * that turns meminfo text into a level is tested on its own, and the last test starts a source on
 * the real system.
 */
#include "platform/core/MemoryPressureSource.h"


#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using core::MemoryPressure;

TEST(MemoryPressureSource, EmitsOncePerRise) {
  core::MemoryPressureSource source(core::MemoryPressureSource::Watch::none);
  EXPECT_EQ(source.mode(), core::MemoryPressureSource::Mode::fedOnly);
  std::vector<MemoryPressure> events;
  // Connected to a plain lambda without a context object, the slot runs directly, so events is up
  // to date when feed() returns.
  QObject::connect(&source, &core::MemoryPressureSource::pressure, [&](MemoryPressure level) { events.push_back(level); });

  struct Step {
    MemoryPressure reading;
    std::vector<MemoryPressure> emitted;  // all events so far
  };
  using enum MemoryPressure;
  // A rise is judged against the previous reading, not the highest so far: at step 6 critical
  // follows warning and is emitted a second time.
  const Step steps[] = {
      {normal, {}},
      {warning, {warning}},
      {warning, {warning}},  // a held level is not repeated on every poll
      {critical, {warning, critical}},
      {critical, {warning, critical}},
      {warning, {warning, critical}},  // falling says nothing
      {critical, {warning, critical, critical}},
      {normal, {warning, critical, critical}},
      {critical, {warning, critical, critical, critical}},  // straight to critical: one event
      {normal, {warning, critical, critical, critical}},
      {warning, {warning, critical, critical, critical, warning}},
  };
  int index = 0;
  for (const Step& step : steps) {
    source.feed(step.reading);
    EXPECT_EQ(events, step.emitted) << "step " << index;
    EXPECT_EQ(source.level(), step.reading);
    ++index;
  }
}

TEST(MemoryPressureSource, MeminfoPolicy) {
  struct Case {
    const char* text;
    std::optional<MemoryPressure> level;
  };
  // The level follows the share of MemAvailable in MemTotal; MemFree plays no part, as the first
  // row with 10 kB free shows. 99999 of 1000000 is just under 10 % and warns, while a share
  // exactly on a limit gets the milder level. A total of zero allows no share and gives no level.
  const Case cases[] = {
      {"MemTotal: 1000000 kB\nMemFree: 10 kB\nMemAvailable: 500000 kB\n", MemoryPressure::normal},
      {"MemTotal: 1000000 kB\nMemAvailable: 100000 kB\n", MemoryPressure::normal},  // exactly 10 %
      {"MemTotal: 1000000 kB\nMemAvailable: 99999 kB\n", MemoryPressure::warning},
      {"MemTotal: 1000000 kB\nMemAvailable: 50000 kB\n", MemoryPressure::warning},  // exactly 5 %
      {"MemTotal: 1000000 kB\nMemAvailable: 49999 kB\n", MemoryPressure::critical},
      {"MemTotal: 1000000 kB\n", std::nullopt},
      {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(core::MemoryPressureSource::levelFromMeminfo(c.text), c.level) << c.text;
}

TEST(MemoryPressureSource, WatchesTheSystemWithTriggersOrSaysWhyItPolls) {
  core::MemoryPressureSource source;
  // Which of the two watching modes is chosen depends on the machine, so the test rules out only
  // fedOnly and prints the rest.
  ASSERT_NE(source.mode(), core::MemoryPressureSource::Mode::fedOnly);
  EXPECT_FALSE(source.description().isEmpty());
  std::printf("memory pressure source: %s (%s)\n",
              source.mode() == core::MemoryPressureSource::Mode::psiTriggers ? "PSI triggers" : "polling",
              qUtf8Printable(source.description()));
  EXPECT_EQ(source.level(), MemoryPressure::normal);
}

}  // namespace
