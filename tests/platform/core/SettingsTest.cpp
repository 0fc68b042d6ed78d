/*
 * Checks the shared settings store on a file in a temporary folder: when changed fires, what
 * counts as the same value, and what survives a reload. An INI file gives plain values back as
 * text, so a new value has to be compared with the stored one regardless of type. The fixture
 * swaps the storage beneath Settings::shared(), collects the keys that were signalled, and lets a
 * test take them in portions.
 */
#include "platform/core/Settings.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "platform/core/Bytes.h"
#include "support/TestSupport.h"

namespace {

using core::Settings;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::setStorageForTesting(path());
    // Made once per test: the connection keeps working when a test swaps the storage, which the
    // test with an earlier file relies on.
    connection_ = QObject::connect(&Settings::shared(), &Settings::changed,
                                   [this](const QString& key) { changes_ << key; });
  }
  void TearDown() override {
    // The lambda holds this fixture's pointer, so a connection left in place would write to a
    // destroyed list when a later test changes a setting.
    QObject::disconnect(connection_);
    // Flushes the store while its folder still exists.
    Settings::setStorageForTesting(path());
  }
  QString path() const { return QString::fromStdString(dir_.file("settings.ini")); }
  // Replaces the store by a fresh one on the same file: what was set is read back from disk, as text.
  void reload() { Settings::setStorageForTesting(path()); }
  // Leaves the list empty, so each check sees only the keys signalled since the last call.
  QStringList takeChanges() { return std::exchange(changes_, {}); }

  testsupport::TempDir dir_;
  QStringList changes_;
  QMetaObject::Connection connection_;
};

TEST_F(SettingsTest, ChangedFiresOncePerRealChange) {
  Settings& settings = Settings::shared();
  settings.setValue("ShowRulers", true);
  EXPECT_EQ(takeChanges(), QStringList{"ShowRulers"});
  settings.setValue("ShowRulers", true);
  EXPECT_EQ(takeChanges(), QStringList{});
  settings.setValue("ShowRulers", false);
  EXPECT_EQ(takeChanges(), QStringList{"ShowRulers"});
  settings.setValue("Other", false);  // absent before: a change even though it reads as false
  EXPECT_EQ(takeChanges(), QStringList{"Other"});
  // The text false and the stored bool false count as the same value, so nothing is signalled.
  settings.setValue("Other", "false");
  EXPECT_EQ(takeChanges(), QStringList{});
}

TEST_F(SettingsTest, ValuesReadFromAnEarlierRunCountAsUnchanged) {
  // As a previous run leaves the file: the INI store reads every plain value back as text.
  const std::string earlier = dir_.file("earlier.ini");
  testsupport::writeBytes(earlier, core::bytesOf("[General]\nFlag=true\nZoom=1.5\nCount=3\nName=Report\n"));
  Settings::setStorageForTesting(QString::fromStdString(earlier));
  Settings& settings = Settings::shared();
  // Makes sure of the premise: if the values came back typed, the calls below would not compare a
  // bool, a double or an int with text.
  ASSERT_EQ(settings.value("Flag").metaType().id(), QMetaType::QString);
  settings.setValue("Flag", true);
  settings.setValue("Zoom", 1.5);
  settings.setValue("Count", 3);
  settings.setValue("Name", "Report");
  EXPECT_EQ(takeChanges(), QStringList{});
  settings.setValue("Flag", false);
  settings.setValue("Zoom", 2.0);
  settings.setValue("Count", 4);
  EXPECT_EQ(takeChanges(), (QStringList{"Flag", "Zoom", "Count"}));
  EXPECT_EQ(settings.value("Zoom").toDouble(), 2.0);
  // The fallback is the opposite of the stored value, so the result can only come from the store.
  EXPECT_FALSE(settings.boolValue("Flag", true));
}

TEST_F(SettingsTest, RemoveFiresOnlyWhenPresent) {
  Settings& settings = Settings::shared();
  settings.remove("Missing");
  EXPECT_EQ(takeChanges(), QStringList{});
  settings.setValue("Key", 1);
  // Throws away the signal from setValue, so the next check sees the removal alone.
  takeChanges();
  settings.remove("Key");
  EXPECT_EQ(takeChanges(), QStringList{"Key"});
  EXPECT_FALSE(settings.contains("Key"));
}

TEST_F(SettingsTest, BoolValueFallsBackOnlyWhenAbsent) {
  Settings& settings = Settings::shared();
  EXPECT_TRUE(settings.boolValue("Absent", true));
  EXPECT_FALSE(settings.boolValue("Absent", false));
  settings.setValue("Off", false);
  settings.setValue("On", true);
  // From here on both values are text, and the text false must read as false although it is not
  // empty.
  reload();
  EXPECT_FALSE(settings.boolValue("Off", true));
  EXPECT_TRUE(settings.boolValue("On", false));
  EXPECT_EQ(settings.value("Absent", 7).toInt(), 7);
}

TEST_F(SettingsTest, KeysAreKeptExactlyAndPersist) {
  Settings& settings = Settings::shared();
  // Dots, spaces, a hyphen and mixed case must all come through the file unchanged; the lower-case
  // form is a different key and is not found.
  const QString key = "Editor.Last Used Font-Size";
  settings.setValue(key, 12.5);
  reload();
  EXPECT_TRUE(settings.contains(key));
  EXPECT_FALSE(settings.contains(key.toLower()));
  EXPECT_EQ(settings.value(key).toDouble(), 12.5);
}

}  // namespace
