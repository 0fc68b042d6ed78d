// Reading /DA strings: only the last font operator and the last fill colour count, and the drawing layer
// reads every string as the form layer does.

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "forms/DefaultAppearance.h"
#include "platform/pdf/DefaultAppearance.h"

namespace forms::DocumentFont {
namespace {

struct Colour {
  double red, green, blue;
};

struct Case {
  const char* da;
  std::optional<QString> name;
  std::optional<double> size;
  bool autoSize;
  std::optional<Colour> colour;
};

// The form layer and the drawing layer read a /DA with the same reader: each case is checked through both.
TEST(DefaultAppearance, BothLayersReadEveryStringAlike) {
  const std::vector<Case> cases = {
      // Colour operators: the last fill colour counts, whichever operator set it.
      {"/Helv 12 Tf 0 0 1 rg", "Helv", 12, false, Colour{0, 0, 1}},
      {"/F1 10 Tf 1 0 0 rg /F2 12 Tf 0.5 g", "F2", 12, false, Colour{0.5, 0.5, 0.5}},
      {"0.5 g /F1 10 Tf 1 0 0 rg", "F1", 10, false, Colour{1, 0, 0}},
      {"0 0 0 1 k /Helv 10 Tf", "Helv", 10, false, Colour{0, 0, 0}},
      {"1 0 0 0 k", std::nullopt, std::nullopt, false, Colour{0, 1, 1}},
      {"/Helv 9.5 Tf .25 g", "Helv", 9.5, false, Colour{0.25, 0.25, 0.25}},
      {"0 0 1 RG /Cour 9 Tf", "Cour", 9, false, std::nullopt},  // a stroke colour is not the text's
      // Missing colour, and components outside 0...1.
      {"/ABCDEF+Arial,Bold 7 Tf", "ABCDEF+Arial,Bold", 7, false, std::nullopt},
      {"/Helv 10 Tf -1 g", "Helv", 10, false, Colour{0, 0, 0}},
      {"/Helv 10 Tf 2 0.5 -3 rg", "Helv", 10, false, Colour{1, 0.5, 0}},
      // Malformed operands leave their operator unread.
      {"/Helv Tf 0 g", std::nullopt, std::nullopt, false, Colour{0, 0, 0}},
      {"/Helv 12 Tf 1 2 rg", "Helv", 12, false, std::nullopt},
      {"/Helv 12 Tf (1) 0 0 rg", "Helv", 12, false, std::nullopt},
      {"12 /Helv Tf", std::nullopt, std::nullopt, false, std::nullopt},
      {"0.2 gs /Helv 10 Tf", "Helv", 10, false, std::nullopt},
      {"(/Fake 99 Tf) Tj % /Commented 5 Tf\n/Real 8 Tf", "Real", 8, false, std::nullopt},
      {"", std::nullopt, std::nullopt, false, std::nullopt},
      // Names with #xx escapes, in any script.
      {"/Century#20Gothic 11 Tf", "Century Gothic", 11, false, std::nullopt},
      {"/Pi#C5#82ka 11 Tf", QString::fromUtf8("Piłka"), 11, false, std::nullopt},
      // Sizes 0 and below ask for automatic size and keep the name.
      {"/Helv 0 Tf 0 g", "Helv", std::nullopt, true, Colour{0, 0, 0}},
      {"/Helv -4 Tf", "Helv", std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.da);
    const Appearance a = parseDefaultAppearance(QString::fromLatin1(c.da));
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.size, c.size);
    EXPECT_EQ(a.explicitAutoSize, c.autoSize);
    ASSERT_EQ(a.red.has_value(), c.colour.has_value());
    if (c.colour) {
      EXPECT_DOUBLE_EQ(*a.red, c.colour->red);
      EXPECT_DOUBLE_EQ(*a.green, c.colour->green);
      EXPECT_DOUBLE_EQ(*a.blue, c.colour->blue);
    }
    EXPECT_FALSE(a.alignment || a.comb || a.maxLength || a.rotation || a.backgroundRed || a.borderRed ||
                 a.baselineFraction);

    const pdf::DefaultAppearance drawn = pdf::parseDefaultAppearance(c.da);
    EXPECT_EQ(QString::fromStdString(drawn.fontResource), c.name.value_or(QString()));
    EXPECT_FLOAT_EQ(drawn.fontSize, static_cast<float>(c.size.value_or(0)));
    ASSERT_EQ(drawn.color.has_value(), c.colour.has_value());
    if (c.colour) {
      EXPECT_FLOAT_EQ(drawn.color->r, static_cast<float>(c.colour->red));
      EXPECT_FLOAT_EQ(drawn.color->g, static_cast<float>(c.colour->green));
      EXPECT_FLOAT_EQ(drawn.color->b, static_cast<float>(c.colour->blue));
    }
  }
}

TEST(DefaultAppearance, LongInputDoesNotExhaustTheStack) {
  QString da;
  for (int i = 0; i < 200000; ++i) da += QStringLiteral("0 ");
  da += QStringLiteral("/Helv 11 Tf 0.5 g");
  const Appearance a = parseDefaultAppearance(da);
  EXPECT_EQ(a.name, QStringLiteral("Helv"));
  EXPECT_EQ(a.size, 11);
  EXPECT_EQ(a.red, 0.5);
}

// The incremental writer parses on its own thread while the main thread does the same.
TEST(DefaultAppearance, ParsesOnManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        const Appearance a = parseDefaultAppearance(QStringLiteral("/F%1 %2 Tf 0 0 1 rg").arg(t).arg(i + 1));
        if (a.name != QStringLiteral("F%1").arg(t) || a.size != i + 1 || a.blue != 1) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(DefaultAppearance, ReadingAgainGivesTheSameRecord) {
  const QString longText = QStringLiteral("0 g ").repeated(100) + QStringLiteral("/Long 7 Tf");
  for (const QString& da : {QStringLiteral("/Helv 0 Tf 0 g"), QStringLiteral("/Helv 12 Tf 0 0 1 rg"), longText}) {
    const Appearance first = parseDefaultAppearance(da);
    EXPECT_EQ(parseDefaultAppearance(da), first);
    EXPECT_EQ(parseDefaultAppearance(QString(da).append(QStringLiteral(" 1 0 0 rg"))).red, 1);
    EXPECT_EQ(parseDefaultAppearance(da), first);
  }
  EXPECT_EQ(parseDefaultAppearance(longText).size, 7);
}

}  // namespace
}  // namespace forms::DocumentFont
