// The writer's font services for the fuzz build: fixed answers instead of the platform's fonts and PDF
// builder, so that the target runs only the byte layers it fuzzes. Every width is half the size per byte,
// Mac OS Roman has no codes, no embedded font program counts as showing text, and nothing is drawn.
#include "document/AppearanceFontServices.h"

namespace document {

double standardTextWidth(const std::string&, ByteView winAnsi, double size) {
  return 0.5 * size * static_cast<double>(winAnsi.size());
}

const SingleByteEncoding& macRomanEncoding() {
  static const SingleByteEncoding none{};
  return none;
}

bool fontProgramShows(ByteView, std::u16string_view) {
  return false;
}

std::optional<Bytes> drawnLinePage(const QString&, const LineStyle&, const AppearanceFrame&) {
  return std::nullopt;
}

}  // namespace document
