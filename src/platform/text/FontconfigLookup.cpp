#include "platform/text/FontconfigLookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace text {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* asFc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

bool hasString(FcPattern* font, const char* object, const std::string& value) {
  FcChar8* found = nullptr;
  for (int i = 0; FcPatternGetString(font, object, i, &found) == FcResultMatch; ++i) {
    if (value == reinterpret_cast<const char*>(found)) return true;
  }
  return false;
}

std::optional<FontFileLocation> locationOf(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  return FontFileLocation{reinterpret_cast<const char*>(file), index};
}

// Installed faces whose `object` is exactly `name`. Several files may carry one name (an OpenType and a
// Type 1 copy of the same font): OpenType and TrueType files come first, then by path, so the choice does
// not depend on the order fontconfig lists them in.
std::optional<FontFileLocation> listedFace(const char* object, const std::string& name) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), object, asFc(name));
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(object, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr));
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return std::nullopt;

  std::vector<std::tuple<bool, std::string, int>> candidates;  // (not sfnt, path, index)
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    if (!hasString(font, object, name)) continue;  // fontconfig lists without regard to case
    auto location = locationOf(font);
    if (!location) continue;
    const bool sfnt = hasString(font, FC_FONTFORMAT, "TrueType") || hasString(font, FC_FONTFORMAT, "CFF");
    candidates.emplace_back(!sfnt, location->path, location->index);
  }
  if (candidates.empty()) return std::nullopt;
  const auto& best = *std::min_element(candidates.begin(), candidates.end());
  return FontFileLocation{std::get<1>(best), std::get<2>(best)};
}

// fontconfig's best match for a pattern, after its usual substitutions.
Pattern bestMatch(FcPattern* request) {
  FcConfigSubstitute(nullptr, request, FcMatchPattern);
  FcDefaultSubstitute(request);
  FcResult result = FcResultNoMatch;
  return Pattern(FcFontMatch(nullptr, request, &result));
}

}  // namespace

std::optional<std::string> installedPostScriptName(const std::string& family, const std::string& style) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, asFc(family));
  FcPatternAddString(pattern.get(), FC_STYLE, asFc(style));
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FILE, FC_FONTFORMAT, nullptr));
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return std::nullopt;
  // As for names: sfnt files first, then by path, whatever order fontconfig lists them in.
  std::vector<std::tuple<bool, std::string, std::string>> candidates;  // (not sfnt, path, PostScript name)
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* postScript = nullptr;
    if (!hasString(font, FC_FAMILY, family) || !hasString(font, FC_STYLE, style) ||
        FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &postScript) != FcResultMatch)
      continue;
    const auto location = locationOf(font);
    const bool sfnt = hasString(font, FC_FONTFORMAT, "TrueType") || hasString(font, FC_FONTFORMAT, "CFF");
    candidates.emplace_back(!sfnt, location ? location->path : std::string(),
                            reinterpret_cast<const char*>(postScript));
  }
  if (candidates.empty()) return std::nullopt;
  return std::get<2>(*std::min_element(candidates.begin(), candidates.end()));
}

std::optional<FontFileLocation> installedFaceNamed(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (auto face = listedFace(FC_POSTSCRIPT_NAME, name)) return face;
  if (auto face = listedFace(FC_FULLNAME, name)) return face;
  // A family name: fontconfig picks the family's regular face. It substitutes other families for
  // unknown ones, so only an exact family is accepted.
  Pattern request(FcPatternCreate());
  FcPatternAddString(request.get(), FC_FAMILY, asFc(name));
  Pattern match = bestMatch(request.get());
  if (!match || !hasString(match.get(), FC_FAMILY, name)) return std::nullopt;
  return locationOf(match.get());
}

std::optional<FontFileLocation> installedFaceCovering(char32_t character) {
  std::unique_ptr<FcCharSet, CharSetDeleter> characters(FcCharSetCreate());
  FcCharSetAddChar(characters.get(), character);
  Pattern request(FcPatternCreate());
  FcPatternAddCharSet(request.get(), FC_CHARSET, characters.get());
  FcPatternAddBool(request.get(), FC_SCALABLE, FcTrue);
  Pattern match = bestMatch(request.get());
  if (!match) return std::nullopt;
  FcCharSet* covered = nullptr;
  if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &covered) != FcResultMatch ||
      !FcCharSetHasChar(covered, character)) {
    return std::nullopt;
  }
  return locationOf(match.get());
}

}  // namespace text
