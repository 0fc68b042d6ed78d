/*
 * Pins down how font names found in forms are turned into names to look up. One test fixes the
 * alias table itself, and two parameterized suites run rows of inputs through normalizedFontName
 * and candidateFontNames. The alias table feeds both: a short key such as Helv becomes Helvetica
 * once slashes and tag are gone, and that result leads the candidate list.
 */
#include "forms/FontNames.h"

#include <gtest/gtest.h>

namespace forms::DocumentFont {
namespace {

TEST(StandardFontAliases, HoldTheSeventeenPairs) {
  const std::map<std::string, std::string> expected = {
      {"Helv", "Helvetica"},          {"HeBo", "Helvetica-Bold"},        {"HeIt", "Helvetica-Oblique"},
      {"HeBI", "Helvetica-BoldOblique"}, {"Times", "Times-Roman"},       {"TiRo", "Times-Roman"},
      {"TiBo", "Times-Bold"},         {"TiIt", "Times-Italic"},          {"TiBI", "Times-BoldItalic"},
      {"Cour", "Courier"},            {"CoBo", "Courier-Bold"},          {"CoOb", "Courier-Oblique"},
      {"CoBO", "Courier-BoldOblique"}, {"ZaDb", "ZapfDingbats"},          {"Symb", "Symbol"},
      {"CenturyGothic", "Century Gothic"}, {"CenturyGothic-Bold", "Century Gothic Bold"},
  };
  const auto& aliases = standardFontAliases();
  // Copying into an ordered map compares contents whatever order the alias table iterates in, so a
  // missing, extra or changed pair fails.
  const std::map<std::string, std::string> actual(aliases.begin(), aliases.end());
  EXPECT_EQ(actual, expected);
  for (const auto& [key, fontName] : expected) {
    EXPECT_EQ(normalizedFontName(key), fontName) << key;
    // Since no target is a key, normalizing an already normalized name does not send it through a
    // second alias.
    EXPECT_FALSE(aliases.contains(fontName)) << "an alias target is never itself a key: " << fontName;
  }
}

struct Normalization {
  const char* name;
  const char* normalized;
};
// GoogleTest finds this by argument-dependent lookup and prints the input name for a row instead
// of its raw bytes.
void PrintTo(const Normalization& row, std::ostream* os) { *os << '"' << row.name << '"'; }


class NormalizedFontName : public ::testing::TestWithParam<Normalization> {};

TEST_P(NormalizedFontName, FollowsTheRules) {
  EXPECT_EQ(normalizedFontName(GetParam().name), GetParam().normalized) << GetParam().name;
}

// The rows fix the order of steps: slashes go from both ends, then one tag of six characters and a
// plus, then the alias applies. "//ABCDEF+Helv" becomes "ABCDEF+Helv", "Helv" and finally
// "Helvetica". A plus anywhere but after the sixth character leaves the name whole, as does a
// slash in the middle, and aliases match by exact case. The last row has six characters in twelve
// bytes, so counting bytes would miss its tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedFontName,
    ::testing::Values(Normalization{"/Helv", "Helvetica"}, Normalization{"//ABCDEF+Helv", "Helvetica"},
                      Normalization{"Helv//", "Helvetica"}, Normalization{"ABCDEF+Arial", "Arial"},
                      Normalization{"abc12_+Arial", "Arial"},  // any six characters make a tag
                      Normalization{"ABCDE+Arial", "ABCDE+Arial"}, Normalization{"AB+CDEFG+Arial", "AB+CDEFG+Arial"},
                      Normalization{"ABCDEFG+Arial", "ABCDEFG+Arial"}, Normalization{"ABCDEF+", ""},
                      Normalization{"ABCDEF+Ar+ial", "Ar+ial"}, Normalization{"A/B", "A/B"}, Normalization{"/", ""},
                      Normalization{"", ""}, Normalization{"Times", "Times-Roman"}, Normalization{"helv", "helv"},
                      Normalization{"HELV", "HELV"}, Normalization{"Helvetica", "Helvetica"},
                      Normalization{"ABCDEF+TiBo", "Times-Bold"},
                      Normalization{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9+Arial", "Arial"}));  // 6 x é

struct Candidates {
  const char* name;
  std::vector<std::string> candidates;
};
void PrintTo(const Candidates& row, std::ostream* os) { *os << '"' << row.name << '"'; }


class CandidateFontNames : public ::testing::TestWithParam<Candidates> {};

// The expected order is the normalized name, the name as given, then the given name without its
// tag. Empty and repeated entries drop out: "ABCDEF+" normalizes to nothing and leaves only
// itself, while "Helvetica" gives one entry instead of three.
TEST_P(CandidateFontNames, AreDistinctAndInOrder) {
  EXPECT_EQ(candidateFontNames(GetParam().name), GetParam().candidates) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateFontNames,
    ::testing::Values(Candidates{"/Helv", {"Helvetica", "/Helv"}},
                      Candidates{"ABCDEF+ArialMT", {"ArialMT", "ABCDEF+ArialMT"}},
                      Candidates{"Helvetica", {"Helvetica"}}, Candidates{"ABCDEF+", {"ABCDEF+"}},
                      Candidates{"Helv", {"Helvetica", "Helv"}},
                      // The tag is dropped from the name as given, so a leading slash keeps it there.
                      Candidates{"/ABCDEF+Arial", {"Arial", "/ABCDEF+Arial"}},
                      Candidates{"ABCDEF+Helv", {"Helvetica", "ABCDEF+Helv", "Helv"}},
                      Candidates{"", {}}, Candidates{"/", {"/"}}));

}  // namespace
}  // namespace forms::DocumentFont
