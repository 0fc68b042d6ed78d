/*
 * Pins how numbers are written and read, whatever the C and Qt locales say: the separator is a
 * point, and parsing takes the whole text or nothing. formatNumber trims trailing zeros,
 * formatFixed keeps them. The parsers and narrowToInt return an empty optional where no exact
 * answer fits their range or form, instead of a partial, wrapped or clamped value. Tables cover
 * the edge values, and a fixture then repeats a few calls under German settings.
 */
#include "platform/core/Numbers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Shared by both formatters, whose results differ only in the zeros kept: 1.5 becomes 1.5 with one
// and 1.50 with the other.
struct FormatCase {
  double value;
  int decimals;
  const char* expected;
};

TEST(FormatNumber, DropsTrailingZerosAndNegativeZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The sign is judged after rounding: -0.00001 at four decimals rounds to zero and loses its
  // minus. 0.00005001 lies just above half a step and becomes 0.0001, while 0.00004 becomes 0. A
  // negative number of decimals acts like none, so 1.5 at -3 gives 2. NaN and both infinities are
  // written as 0, so no words such as nan get into the output.
  const FormatCase cases[] = {
      {1.5, 4, "1.5"},        {2.0, 4, "2"},          {0.333333, 4, "0.3333"}, {100, 4, "100"},
      {1e6, 2, "1000000"},    {-3.75, 1, "-3.8"},     {0.66666, 2, "0.67"},    {12.3456789, 0, "12"},
      {-0.0, 4, "0"},         {-0.00001, 4, "0"},     {0.00004, 4, "0"},       {0.00005001, 4, "0.0001"},
      {-42.5, 4, "-42.5"},    {0.1, 4, "0.1"},        {1.5, -3, "2"},          {nan, 4, "0"},
      {inf, 4, "0"},          {-inf, 2, "0"},
      // Exact binary halves go to the even digit, as printf does.
      {0.125, 2, "0.12"},     {0.375, 2, "0.38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::formatNumber(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
  }
}

TEST(FormatFixed, KeepsEveryDecimal) {
  // Here too -0.001 loses its minus when it rounds to zero, but both decimals stay.
  const FormatCase cases[] = {
      {1.5, 2, "1.50"}, {2, 0, "2"}, {-0.001, 2, "0.00"}, {-1.25, 3, "-1.250"}, {1234.5678, 1, "1234.6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::formatFixed(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
  }
}

TEST(FormatInteger, CoversTheWholeRange) {
  EXPECT_EQ(core::formatInteger(0), "0");
  EXPECT_EQ(core::formatInteger(-5), "-5");
  EXPECT_EQ(core::formatInteger(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // The minimum has no positive counterpart in 64 bits, so code that negates it before writing the
  // digits would overflow.
  EXPECT_EQ(core::formatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(ParseNumber, AcceptsPdfNumberForms) {
  // The point may come first or last as long as there is a digit, and leading zeros do not mean
  // octal: 007 is 7.
  const std::pair<const char*, double> cases[] = {
      {"1.5", 1.5}, {".5", 0.5},   {"-.5", -0.5},  {"5.", 5},          {"+3", 3},    {"0", 0},
      {"-0", 0},    {"007", 7},    {"-12", -12},   {"123456.789", 123456.789},   {"+.25", 0.25},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = core::parseNumber(text);
    // Has to stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_DOUBLE_EQ(*parsed, expected) << text;
  }
}

TEST(ParseNumber, RefusesAnythingElse) {
  // Several of these, such as a leading space, an exponent, hex digits, nan and inf, would be
  // taken by strtod. Bytes outside ASCII do not count as digits.
  const char* cases[] = {"1,5", "",    "nan",  "inf", "-inf", " 1",  "1 ", "1e5", "1.2.3", ".",
                         "-",   "+",   "+-1",  "--1", "0x10", "1.5f", "1_0", "\xD9\xA1", "\t1"};
  for (const char* text : cases) EXPECT_FALSE(core::parseNumber(text).has_value()) << '"' << text << '"';
}

TEST(ParseInteger, AcceptsSignAndDigitsOnly) {
  const std::pair<const char*, std::int64_t> accepted[] = {
      {"0", 0}, {"+7", 7}, {"-42", -42}, {"0012", 12},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& [text, expected] : accepted) EXPECT_EQ(core::parseInteger(text), expected) << text;

  // The two long numbers lie one past either end of the 64-bit range and are refused rather than
  // clamped. A decimal point is refused even in 1.0, where the value would be whole.
  const char* refused[] = {"",  "-",  "+",   "1.0", "9223372036854775808", "-9223372036854775809",
                           " 1", "1 ", "1e3", "+-1", "0x1",                 "1,000"};
  for (const char* text : refused) EXPECT_FALSE(core::parseInteger(text).has_value()) << '"' << text << '"';
}

// Qt applications run with the C library locale set from the user's; a German one writes "1,5" with
// printf. The helpers must not follow it.
class UnderGermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied at once, because a later setlocale call may overwrite the text the pointer refers to.
    // TearDown runs even after the skip below, so the name must be saved first.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override {
    std::setlocale(LC_ALL, saved_.c_str());
    // Qt's default locale is separate from the C library's, so restoring one does not restore the
    // other.
    QLocale::setDefault(QLocale::c());
  }

 private:
  std::string saved_;
};

TEST_F(UnderGermanLocale, NumbersStayWithAPoint) {
  char printed[16];
  // Without this proof the checks below would also pass for helpers that follow the locale, if it
  // had not taken effect.
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  ASSERT_STREQ(printed, "1,5") << "the locale did not take effect";
  ASSERT_EQ(QLocale().toString(1.5), "1,5");

  EXPECT_EQ(core::formatNumber(1.5), "1.5");
  EXPECT_EQ(core::formatFixed(1.5, 2), "1.50");
  EXPECT_EQ(core::formatNumber(-1234.25), "-1234.25");  // no thousands separator either
  EXPECT_EQ(core::parseNumber("1.5"), 1.5);
  EXPECT_FALSE(core::parseNumber("1,5").has_value());
  EXPECT_EQ(core::parseInteger("1234"), 1234);
}

// Numbers read from files become ints only when they fit; anything else is for the caller to treat as absent.
TEST(NarrowToInt, OnlyNumbersThatFitBecomeInts) {
  EXPECT_EQ(core::narrowToInt(std::int64_t{-90}), -90);
  EXPECT_EQ(core::narrowToInt(std::int64_t{INT32_MAX}), INT32_MAX);
  EXPECT_EQ(core::narrowToInt(std::int64_t{INT32_MIN}), INT32_MIN);
  EXPECT_FALSE(core::narrowToInt(std::int64_t{INT32_MAX} + 1));
  EXPECT_FALSE(core::narrowToInt((std::int64_t{1} << 32) + 90));  // would wrap to 90
  EXPECT_FALSE(core::narrowToInt(std::int64_t{INT32_MIN} - 1));

  // Doubles are cut toward zero, and the range applies to the result: 2147483647.9 becomes
  // 2147483647 and fits, 2147483648.0 does not. Converting a double that is out of range or NaN to
  // int is undefined in C++, so the test must come before the cast.
  EXPECT_EQ(core::narrowToInt(90.7), 90);
  EXPECT_EQ(core::narrowToInt(-0.5), 0);
  EXPECT_EQ(core::narrowToInt(2147483647.9), INT32_MAX);
  EXPECT_FALSE(core::narrowToInt(2147483648.0));
  EXPECT_FALSE(core::narrowToInt(-2147483649.0));
  EXPECT_FALSE(core::narrowToInt(1e30));
  EXPECT_FALSE(core::narrowToInt(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(core::narrowToInt(std::numeric_limits<double>::infinity()));
}

}  // namespace
