/*
 * Turns names, characters, files and bytes into Font values that share FontFace objects. A
 * process-wide State keeps the registered faces and the answers of earlier lookups, both hits and
 * misses. The public functions that need it lock its mutex once, and the helpers taking a State
 * expect that lock to be held and must not take it again. Functions that make a font straight from
 * a file or bytes bypass the State.
 */
#include "platform/text/FontService.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/mupdf/Guard.h"
#include "platform/text/FontconfigLookup.h"
#include "platform/text/StandardFonts.h"

namespace text {
namespace {

constexpr const char* kSystemFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
};

using FacePtr = std::shared_ptr<const FontFace>;

struct State {
  std::mutex mutex;
  std::vector<FacePtr> registered;  // in registration order; the first face of a name wins
  std::map<std::pair<std::string, int>, FacePtr> installedFaces;
  // An empty answer is kept as well, so a name fontconfig did not know is not asked for again in
  // this process.
  std::map<std::string, std::optional<FontFileLocation>> installedByName;
  std::map<char32_t, FacePtr> fallbackByCharacter;  // null: no installed face has the character
  FacePtr system;
};

State& state() {
  static State* shared = new State;  // never destroyed: fonts handed out may outlive static destruction
  return *shared;
}

// Faces that fail to load are skipped, so a position in the result can be lower than the face's
// index: if face 1 of three fails, faces 0 and 2 end up at positions 0 and 1.
std::vector<FacePtr> loadAllFaces(const mupdf::BufferRef& program, const std::string& sourceFile) {
  std::vector<FacePtr> faces;
  const int count = FontFace::faceCount(program);
  for (int i = 0; i < count; ++i) {
    if (auto face = FontFace::load(program, i, sourceFile)) faces.push_back(std::move(face));
  }
  return faces;
}

// Installed files are read once and kept: there are only so many of them.
FacePtr installedFace(State& s, const FontFileLocation& location) {
  auto key = std::make_pair(location.path, location.index);
  auto found = s.installedFaces.find(key);
  if (found != s.installedFaces.end()) return found->second;
  FacePtr face = FontFace::load(FontFace::readProgram(location.path), location.index, location.path);
  // A null face is stored too, so a file that failed to load is not read again.
  s.installedFaces.emplace(std::move(key), face);
  return face;
}

FacePtr registeredFace(const State& s, const std::string& name) {
  // Both names are tested face by face, so an earlier face matching by full name beats a later one
  // matching by PostScript name.
  for (const FacePtr& face : s.registered) {
    if (face->names().postScriptName == name || face->names().fullName == name) return face;
  }
  return nullptr;
}

// Helvetica's data built into MuPDF, for a machine without the font packages.
FacePtr builtInSans() {
  int length = 0;
  const unsigned char* data =
      mupdf::guarded([&](fz_context* ctx) { return fz_lookup_base14_font(ctx, "Helvetica", &length); });
  if (!data) return nullptr;
  return FontFace::load(FontFace::copyProgram(core::ByteView(data, std::size_t(length))), 0);
}

const FacePtr& systemFace(State& s) {
  if (s.system) return s.system;
  for (const char* path : kSystemFontFiles) {
    // A null left by one candidate is overwritten by the next. Once a face is found it stays, so
    // references to it remain valid.
    if ((s.system = installedFace(s, {path, 0}))) return s.system;
  }
  s.system = builtInSans();
  return s.system;
}

bool registerProgram(const mupdf::BufferRef& program, const std::string& sourceFile) {
  // The program is read before the lock is taken, so lookups on other threads do not wait for it.
  std::vector<FacePtr> faces = loadAllFaces(program, sourceFile);
  if (faces.empty()) return false;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.registered.insert(s.registered.end(), faces.begin(), faces.end());
  return true;
}

}  // namespace

std::optional<Font> FontService::fontNamed(const std::string& name, double pointSize) {
  if (name.empty()) return std::nullopt;
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (FacePtr face = registeredFace(s, name)) return Font(face, pointSize);
  if (auto path = standardFontFile(name)) {
    if (FacePtr face = installedFace(s, {*path, 0})) return Font(face, pointSize, name);
  }
  // Registered faces were tried before this cache, so a name remembered as absent is still found
  // once a font of that name is registered.
  auto answer = s.installedByName.find(name);
  if (answer == s.installedByName.end()) answer = s.installedByName.emplace(name, installedFaceNamed(name)).first;
  if (answer->second) {
    if (FacePtr face = installedFace(s, *answer->second)) return Font(face, pointSize);
  }
  return std::nullopt;
}

std::optional<std::string> FontService::postScriptNameOf(const std::string& family, const std::string& style) {
  State& s = state();
  std::lock_guard lock(s.mutex);  // fontconfig calls are serialised
  return installedPostScriptName(family, style);
}

Font FontService::systemFont(double pointSize) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return Font(systemFace(s), pointSize);
}

std::optional<Font> FontService::fallbackFont(char32_t character, double pointSize) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (const FacePtr& system = systemFace(s); system->glyphForCodePoint(character) != 0) {
    return Font(system, pointSize);
  }
  // Only characters the system face lacks get this far. Faces registered by this process are not
  // consulted.
  auto cached = s.fallbackByCharacter.find(character);
  if (cached == s.fallbackByCharacter.end()) {
    FacePtr face;
    if (auto location = installedFaceCovering(character)) face = installedFace(s, *location);
    // fontconfig's idea of coverage can differ from the face's own character map, which decides
    // here. A rejected face is cached as null.
    if (face && face->glyphForCodePoint(character) == 0) face = nullptr;
    cached = s.fallbackByCharacter.emplace(character, std::move(face)).first;
  }
  if (!cached->second) return std::nullopt;
  return Font(cached->second, pointSize);
}

bool FontService::registerFontFile(const std::string& path) {
  return registerProgram(FontFace::readProgram(path), path);
}

bool FontService::registerFontData(core::ByteView bytes) { return registerProgram(FontFace::copyProgram(bytes), {}); }

std::vector<FaceNames> FontService::facesInFile(const std::string& path) {
  std::vector<FaceNames> names;
  for (const FacePtr& face : loadAllFaces(FontFace::readProgram(path), path)) names.push_back(face->names());
  return names;
}

std::optional<Font> FontService::fontFromFile(const std::string& path, double pointSize, int index) {
  // Nothing is cached: each call reads the file and makes a new face.
  if (FacePtr face = FontFace::load(FontFace::readProgram(path), index, path)) return Font(face, pointSize);
  return std::nullopt;
}

std::optional<Font> FontService::fontFromData(core::ByteView bytes, double pointSize, int index) {
  if (FacePtr face = FontFace::load(FontFace::copyProgram(bytes), index)) return Font(face, pointSize);
  return std::nullopt;
}

}  // namespace text
