/*
 * Checks how signature strokes are kept in the settings: saveSignaturePaths writes a JSON array as
 * bytes, loadSignaturePaths reads it back, and signaturePoints flattens a path to points. The
 * fixture points the settings at a file in its own temporary directory before each test, so
 * store() can plant any value under the key that loading reads. Curves come back as straight
 * lines, and loading is all or nothing: one unreadable stroke leaves no signature.
 */
#include "editor/StoredSignature.h"

#include <gtest/gtest.h>

#include "platform/core/Settings.h"
#include "support/TestSupport.h"

namespace editor {
namespace {

class StoredSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override { core::Settings::setStorageForTesting(settingsFile()); }
  QString settingsFile() const { return QString::fromStdString(dir_.file("settings.ini")); }
  void store(const QVariant& value) { core::Settings::shared().setValue(signatureSettingsKey, value); }

 private:
  testsupport::TempDir dir_;
};

gfx::Path polyline(std::initializer_list<gfx::Point> points) {
  gfx::Path path;
  // The first point finds the path empty and moves there; later ones draw lines. No points leave
  // the path empty.
  for (gfx::Point p : points) path.isEmpty() ? path.moveTo(p) : path.lineTo(p);
  return path;
}

TEST_F(StoredSignatureTest, PathsRoundTripThroughTheSettingsAsPolylines) {
  gfx::Path curved;
  curved.moveTo({10, 20});
  curved.curveTo({15, 40}, {25, 40}, {30, 20});
  curved.quadTo({40, 0}, {50, 20.5});
  const std::vector<gfx::Path> saved{polyline({{1.25, 2.5}, {3, 4}, {5, 6}}), curved, gfx::Path()};
  saveSignaturePaths(saved);

  // Read back from the file, as the next run of the program would.
  core::Settings::setStorageForTesting(settingsFile());
  // The type is checked too, because loading refuses the same JSON held as a string, as the last
  // case of the next test shows.
  const QVariant stored = core::Settings::shared().value(signatureSettingsKey);
  EXPECT_EQ(stored.typeId(), QMetaType::QByteArray) << "stored as data, not as a string";

  const std::vector<gfx::Path> loaded = loadSignaturePaths();
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0], saved[0]);
  EXPECT_EQ(loaded[1], polyline({{10, 20}, {30, 20}, {50, 20.5}}));  // curves come back straight
  EXPECT_TRUE(loaded[2].isEmpty());
}

TEST_F(StoredSignatureTest, WhatCannotBeReadLoadsAsNoSignature) {
  struct Case {
    const char* what;
    QVariant stored;
  };
  const std::vector<Case> cases{
      {"nothing stored", QVariant()},
      {"an empty array", QByteArray("[]")},
      {"not JSON", QByteArray("points: 1, 2")},
      {"cut short", QByteArray(R"([{"points":[{"x":1,"y":2})")},
      {"an object, not an array", QByteArray(R"({"points":[]})")},
      {"a stroke that is a number", QByteArray("[1]")},
      {"a stroke without points", QByteArray(R"([{"pts":[]}])")},
      {"a point without y", QByteArray(R"([{"points":[{"x":1}]}])")},
      {"a coordinate as text", QByteArray(R"([{"points":[{"x":"1","y":2}]}])")},
      {"a coordinate beyond a double", QByteArray(R"([{"points":[{"x":1e999,"y":2}]}])")},
      {"one bad stroke among good ones", QByteArray(R"([{"points":[{"x":1,"y":2}]},{"points":null}])")},
      {"the right JSON as a string, not data", QString(R"([{"points":[{"x":1,"y":2},{"x":9,"y":9}]}])")},
  };
  for (const Case& c : cases) {
    // Each store overwrites the last one, so a failure belongs to the case named in its message.
    store(c.stored);
    EXPECT_TRUE(loadSignaturePaths().empty()) << c.what;
  }
}

TEST_F(StoredSignatureTest, KeysMayComeInAnyOrderBesideOthers) {
  // The width and t keys are ignored, and y before x still gives 1, 2. An empty point list is a
  // valid, empty stroke, while a stroke with no points key spoils the whole list.
  store(QByteArray(R"([{"width":3,"points":[{"y":2,"x":1,"t":0},{"y":4,"x":3}]},{"points":[]}])"));
  const std::vector<gfx::Path> loaded = loadSignaturePaths();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], polyline({{1, 2}, {3, 4}}));
  EXPECT_TRUE(loaded[1].isEmpty());
}

TEST_F(StoredSignatureTest, ASignatureThatCannotBeEncodedLeavesTheOldOne) {
  const std::vector<gfx::Path> old{polyline({{0, 0}, {100, 40}})};
  saveSignaturePaths(old);
  // JSON has no number for infinity, so this save must give up without touching the settings, and
  // the stroke from 0, 0 to 100, 40 still loads.
  saveSignaturePaths({polyline({{0, 0}, {std::numeric_limits<double>::infinity(), 1}})});
  EXPECT_EQ(loadSignaturePaths(), old);

  saveSignaturePaths({});  // an empty list stores an empty array: no signature
  EXPECT_EQ(core::Settings::shared().value(signatureSettingsKey).toByteArray(), "[]");
  EXPECT_TRUE(loadSignaturePaths().empty());
}

TEST(SignaturePointsTest, OnePointPerElementTakingCurveEnds) {
  gfx::Path path;
  path.moveTo({1, 1});
  path.lineTo({2, 2});
  path.quadTo({3, 9}, {4, 4});
  path.curveTo({5, 9}, {6, 9}, {7, 7});
  path.close();
  path.moveTo({8, 8});
  // The close adds the point where its subpath began, 1, 1, and the move after it adds 8, 8, so
  // six elements give six points.
  EXPECT_EQ(signaturePoints(path),
            (std::vector<gfx::Point>{{1, 1}, {2, 2}, {4, 4}, {7, 7}, {1, 1}, {8, 8}}));
  EXPECT_TRUE(signaturePoints(gfx::Path()).empty());
}

}  // namespace
}  // namespace editor
