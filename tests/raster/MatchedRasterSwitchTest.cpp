/*
 * Pins down who decides whether matched rendering is on: the environment variable first, then the
 * debug setting, then the user's setting, and on when none is present. The fixture points the
 * shared settings at a file in its own directory, and the environment is passed in as a value, so
 * the process's real one plays no part.
 */
#include <gtest/gtest.h>

#include "raster/MatchedRasterSwitch.h"
#include "support/TestSupport.h"

namespace {

using core::Settings;

class MatchedRasterSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings::setStorageForTesting(QString::fromStdString(dir_.file("settings.ini"))); }
  // Moves the shared settings off the file this test wrote to.
  void TearDown() override { Settings::setStorageForTesting(QString::fromStdString(dir_.file("other.ini"))); }

  static QProcessEnvironment environmentWith(const QString& value) {
    QProcessEnvironment environment;
    environment.insert("HOME", "/home/zofia");
    environment.insert("RAVAVIDIR_MATCHED_RASTER", value);
    return environment;
  }
  // Holds another variable, so the switch is missing from an environment that is not itself empty.
  static QProcessEnvironment environmentWithout() {
    QProcessEnvironment environment;
    environment.insert("HOME", "/home/zofia");
    return environment;
  }

  testsupport::TempDir dir_;
};

TEST_F(MatchedRasterSwitchTest, TheEnvironmentDecidesAloneWhenPresent) {
  struct Case {
    const char* value;
    bool enabled;
  };
  // Off are 0, false, no and off, trimmed and in either case, and only as the whole value:
  // "offline" and "of f" stay on. An empty value still counts as present and means on.
  const Case cases[] = {
      {" OFF\n", false}, {"0", false},   {"false", false}, {"No", false},   {"\toff \r\n", false},
      {"offline", true}, {"1", true},    {"yes", true},    {"", true},      {"on", true},
      {"of f", true},    {"0.0", true},  {"FALSE", false}, {"nein", true},
  };
  // Whatever the settings say.
  for (const bool stored : {false, true}) {
    // Both settings agree, so in one round they contradict each "off" value and in the other each
    // "on" value.
    Settings::shared().setValue("ravavidir.debugMatchedRaster", stored);
    Settings::shared().setValue("ravavidir.acrobatMatchedRendering", stored);
    for (const Case& c : cases)
      EXPECT_EQ(raster::matchedRasterEnabled(Settings::shared(), environmentWith(c.value)), c.enabled)
          << "\"" << c.value << "\" with settings " << stored;
  }
}

TEST_F(MatchedRasterSwitchTest, TheDebugSettingWinsOverTheUsersSetting) {
  Settings& settings = Settings::shared();
  const QProcessEnvironment none = environmentWithout();
  EXPECT_TRUE(raster::matchedRasterEnabled(settings, none));  // nothing stored anywhere
  EXPECT_TRUE(raster::matchedRasterEnabled(settings, QProcessEnvironment()));

  settings.setValue("ravavidir.acrobatMatchedRendering", false);
  EXPECT_FALSE(raster::matchedRasterEnabled(settings, none));
  settings.setValue("ravavidir.acrobatMatchedRendering", true);
  EXPECT_TRUE(raster::matchedRasterEnabled(settings, none));

  settings.setValue("ravavidir.debugMatchedRaster", false);
  EXPECT_FALSE(raster::matchedRasterEnabled(settings, none));
  settings.setValue("ravavidir.acrobatMatchedRendering", false);
  settings.setValue("ravavidir.debugMatchedRaster", true);
  EXPECT_TRUE(raster::matchedRasterEnabled(settings, none));

  // Read anew on every call: removing the debug setting hands the decision back to the user's.
  settings.remove("ravavidir.debugMatchedRaster");
  // The user's setting is still false here, while the default would give true.
  EXPECT_FALSE(raster::matchedRasterEnabled(settings, none));
  // Values read back from the settings file, as text, decide the same way.
  Settings::setStorageForTesting(QString::fromStdString(dir_.file("settings.ini")));
  EXPECT_FALSE(raster::matchedRasterEnabled(Settings::shared(), none));
}

TEST_F(MatchedRasterSwitchTest, ReadyNoticeName) {
  EXPECT_EQ(raster::matchedRasterReadyName(), "ravavidir.matchedRasterReady");
  // Equal addresses show that both calls refer to one lasting string.
  EXPECT_EQ(&raster::matchedRasterReadyName(), &raster::matchedRasterReadyName());
}

}  // namespace
