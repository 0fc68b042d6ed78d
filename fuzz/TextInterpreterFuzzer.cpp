// Runs the text interpreter over page content of arbitrary bytes with two faces of a tiny TrueType font,
// one small-text face and one "dotted" face that takes stamps at any size. The first byte picks the scale.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "raster/TextInterpreter.h"
#include "raster/TrueTypeFixture.h"

namespace {

const raster::UnhintedCoverage::Faces& fuzzFaces() {
  // Never destroyed: MuPDF's contexts may be gone by the time static objects are.
  static const auto* faces = new raster::UnhintedCoverage::Faces([] {
    auto font = text::FontFace::load(text::FontFace::copyProgram(rastertest::squareTriangleFont()), 0);
    return raster::UnhintedCoverage::Faces{
        {"F1", {font, 65, {600, 700}, "Sans"}},
        {"F2", {font, -3, {1, 2, 3, 4, 5}, "Dotted"}},
    };
  }());
  return *faces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  raster::UnhintedCoverage::TextRender render;
  render.rect = {0, 0, 612, 792};
  render.scale = render.scaleX = render.scaleY = 0.5 + data[0] / 16.0;
  render.iccSpaces = {{"C3", 3}};
  std::size_t asked = 0;
  render.isCancelled = [&] { return ++asked > 1000000; };
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t stamps = 0;
  raster::UnhintedCoverage::interpretText(content, fuzzFaces(), render, [&](raster::UnhintedCoverage::Stamp&& stamp) {
    if (!stamp.outline || stamp.outline->isEmpty()) __builtin_trap();
    ++stamps;
  });
  return 0;
}
