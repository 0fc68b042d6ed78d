/*
 * Turns a font name from a PDF and a text into a font that can draw it. drawingFont first asks
 * matchingFaces for the embedded faces of that name: with fewer than two it tries candidateFonts,
 * and otherwise, or when a lone face is still unused, it ranks the faces through bestFace. Faces
 * are reached by their index in the shared registry, whose lock is held for lookups in it and
 * released while font files are read. Inside a FontLookupScope both name lookups answer from a
 * per-thread record that the outermost scope creates and deletes.
 */
#include "forms/DrawingFonts.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include <QString>

#include "forms/FontDocumentScope.h"
#include "forms/FontNames.h"
#include "forms/GlyphCoverage.h"
#include "platform/core/Numbers.h"
#include "platform/text/FontService.h"

namespace forms::DocumentFont {
namespace {

constexpr double kGlyphCountSize = 12;

// What the thread's outermost FontLookupScope has looked up so far.
struct RememberedLookups {
  std::map<std::string, std::vector<text::Font>> candidates;  // at the size first asked for
  // The owner is part of the key because the owned list depends on it, and the current owner may
  // change while a scope lasts.
  std::map<std::pair<std::optional<core::Uuid>, std::string>, MatchingFaces> faces;  // by owner and name
};
// Null means that no scope is open on this thread; the lookups then run afresh on each call.
thread_local RememberedLookups* remembered = nullptr;

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Collects fonts once per PostScript name and size.
class FontList {
 public:
  void add(std::optional<text::Font> font) {
    if (!font) return;
    const std::string key = font->postScriptName() + "|" + core::formatNumber(font->pointSize(), 6);
    // The first font with a key stays and later ones are dropped, so the list keeps the order in
    // which names were tried.
    if (keys_.insert(key).second) fonts_.push_back(std::move(*font));
  }
  std::vector<text::Font> take() { return std::move(fonts_); }

 private:
  std::unordered_set<std::string> keys_;
  std::vector<text::Font> fonts_;
};

// A face whose file could not be read has no graphics and is looked up by its PostScript name,
// which may find nothing.
std::optional<text::Font> faceFont(const EmbeddedFace& face, double pointSize) {
  if (face.graphics) return text::Font(face.graphics, pointSize);
  return text::FontService::fontNamed(face.descriptor.postScriptName, pointSize);
}

using FontTest = std::function<bool(const text::Font&)>;

// The passing face with the most glyphs; among equal counts the one registered later.
std::optional<text::Font> bestFace(const std::vector<std::size_t>& faces, double pointSize, const FontTest& passes) {
  std::optional<text::Font> winner;
  int winnerGlyphs = 0;
  for (std::size_t index : faces) {
    const EmbeddedFace face = loadGraphicsFont(index);
    auto font = faceFont(face, pointSize);
    if (!font || !passes(*font)) continue;
    // With counts 200, 350 and 350 the third face wins. The test for no winner lets a first face
    // with 0 glyphs through.
    if (!winner || face.glyphCount >= winnerGlyphs) {
      winner = std::move(font);
      winnerGlyphs = face.glyphCount;
    }
  }
  return winner;
}

std::vector<text::Font> lookUpCandidateFonts(const std::string& pdfFontName, double pointSize) {
  const std::vector<std::string> candidates = candidateFontNames(pdfFontName);
  FontList fonts;
  for (const std::string& name : candidates) fonts.add(text::FontService::fontNamed(name, pointSize));

  std::set<std::string> registeredNames;
  {
    // The names are copied so that the font service is asked without holding the registry lock.
    EmbeddedFontRegistry& r = registry();
    std::lock_guard lock(r.registryLock);
    registeredNames = r.registeredFontNames;
  }
  for (const std::string& registered : registeredNames) {
    const bool related = std::any_of(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
      // Equality ignores case but the substring test does not: "Arial" finds a registered
      // "ArialMT", "arial" does not.
      return equalIgnoringCase(candidate, registered) || registered.find(candidate) != std::string::npos;
    });
    if (related) fonts.add(text::FontService::fontNamed(registered, pointSize));
  }
  return fonts.take();
}

MatchingFaces lookUpMatchingFaces(const std::string& pdfFontName) {
  const std::vector<std::string> candidates = candidateFontNames(pdfFontName);
  const std::optional<core::Uuid> owner = currentFontOwner();
  MatchingFaces matches;
  EmbeddedFontRegistry& r = registry();
  std::lock_guard lock(r.registryLock);
  for (std::size_t index = 0; index < r.embeddedFaces.size(); ++index) {
    const EmbeddedFace& face = r.embeddedFaces[index];
    const bool nameMatches = std::any_of(face.names.begin(), face.names.end(), [&](const std::string& name) {
      return std::any_of(candidates.begin(), candidates.end(),
                         [&](const std::string& candidate) { return equalIgnoringCase(name, candidate); });
    });
    if (!nameMatches) continue;
    matches.all.push_back(index);
    // Without a current owner the owned list stays empty, and drawingFont's stages for it find
    // nothing.
    if (owner && face.owners.contains(*owner)) matches.owned.push_back(index);
  }
  return matches;
}

}  // namespace

FontLookupScope::FontLookupScope() : outermost_(remembered == nullptr) {
  if (outermost_) remembered = new RememberedLookups;
}

// Only the scope that created the record deletes it, so scopes must end on the thread that opened
// them, the inner ones first.
FontLookupScope::~FontLookupScope() {
  if (!outermost_) return;
  delete remembered;
  remembered = nullptr;
}

// A list holds one font per PostScript name at one size, so the list at one size turns into the list at
// another one font at a time.
std::vector<text::Font> candidateFonts(const std::string& pdfFontName, double pointSize) {
  if (!remembered) return lookUpCandidateFonts(pdfFontName, pointSize);
  auto found = remembered->candidates.find(pdfFontName);
  if (found == remembered->candidates.end())
    found = remembered->candidates.emplace(pdfFontName, lookUpCandidateFonts(pdfFontName, pointSize)).first;
  std::vector<text::Font> fonts;
  fonts.reserve(found->second.size());
  // A list looked up at 12 points answers a request for 9 by resizing each font, without asking
  // the font service for names again.
  for (const text::Font& font : found->second) fonts.push_back(font.withSize(pointSize));
  return fonts;
}

MatchingFaces matchingFaces(const std::string& pdfFontName) {
  if (!remembered) return lookUpMatchingFaces(pdfFontName);
  auto key = std::make_pair(currentFontOwner(), pdfFontName);
  auto found = remembered->faces.find(key);
  // An empty result is remembered too, so a name without embedded faces costs one walk over the
  // registry per owner and scope.
  if (found == remembered->faces.end()) found = remembered->faces.emplace(std::move(key), lookUpMatchingFaces(pdfFontName)).first;
  return found->second;
}

FaceFile readFaceFile(const std::string& file, const text::FaceNames& descriptor) {
  if (auto font = text::FontService::fontFromFile(file, kGlyphCountSize)) return {font->sharedFace(), font->glyphCount()};
  const auto described = text::FontService::fontNamed(descriptor.postScriptName, kGlyphCountSize);
  return {nullptr, described ? described->glyphCount() : 0};
}

EmbeddedFace loadGraphicsFont(std::size_t faceIndex) {
  EmbeddedFontRegistry& r = registry();
  std::string file;
  text::FaceNames descriptor;
  {
    std::lock_guard lock(r.registryLock);
    const EmbeddedFace& face = r.embeddedFaces.at(faceIndex);
    // The file has been read before, successfully or not; a failed read is not tried again.
    if (face.loaded) return face;
    file = face.file;
    descriptor = face.descriptor;
  }
  // Read without the lock: other threads keep drawing meanwhile.
  FaceFile read = readFaceFile(file, descriptor);
  std::lock_guard lock(r.registryLock);
  // The face is fetched again by index, since the vector may have grown and moved its elements
  // while the lock was free.
  EmbeddedFace& face = r.embeddedFaces.at(faceIndex);
  // Another thread may have stored its result meanwhile; that one stays and this read is dropped.
  if (!face.loaded) {
    face.graphics = std::move(read.graphics);
    face.glyphCount = read.glyphCount;
    face.loaded = true;
  }
  return face;
}

std::optional<text::Font> drawingFont(const std::string& pdfFontName, QStringView text, double pointSize) {
  const MatchingFaces faces = matchingFaces(pdfFontName);
  if (faces.all.size() < 2) {
    const std::vector<text::Font> candidates = candidateFonts(pdfFontName, pointSize);
    for (const text::Font& font : candidates) {
      if (coversText(text, font)) return font;
    }
    // Only the first candidate gets this weaker test, after every candidate has failed to cover
    // the text.
    if (!candidates.empty() && glyphs(text, candidates.front())) return candidates.front();
    // A lone embedded face whose name was already taken by an installed font when it was registered is not
    // known to the font service by the document's name: read it from its own file below.
    if (faces.all.empty()) return std::nullopt;
  }

  const FontTest covers = [&](const text::Font& font) { return coversText(text, font); };
  const FontTest hasGlyphs = [&](const text::Font& font) { return glyphs(text, font).has_value(); };
  struct Stage {
    const std::vector<std::size_t>& faces;
    const FontTest& passes;
  };
  // Faces that cover the text before faces that only have a glyph per character; own faces first in each.
  const Stage stages[] = {{faces.owned, covers}, {faces.all, covers}, {faces.owned, hasGlyphs}, {faces.all, hasGlyphs}};
  // An earlier stage beats a higher glyph count: an owned face with 40 glyphs that covers the text
  // wins over another document's face with 900.
  for (const Stage& stage : stages) {
    if (auto font = bestFace(stage.faces, pointSize, stage.passes)) return font;
  }
  return std::nullopt;
}

}  // namespace forms::DocumentFont
