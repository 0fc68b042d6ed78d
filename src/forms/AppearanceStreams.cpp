#include "forms/AppearanceStreams.h"

#include <cmath>

#include "forms/PdfObjects.h"

namespace forms::AppearanceReplay {

namespace po = pdfobjects;

namespace {

std::optional<std::vector<double>> leadingNumbers(pdf_obj* array, int count) {
  if (!po::isArray(array) || po::length(array) < count) return std::nullopt;
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    const auto v = po::number(po::item(array, i));
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  return values;
}

}  // namespace

std::optional<gfx::Rect> rectValue(pdf_obj* dictionary, const char* key) {
  const auto v = leadingNumbers(po::get(dictionary, key), 4);
  if (!v) return std::nullopt;
  const auto& n = *v;
  return gfx::Rect{std::min(n[0], n[2]), std::min(n[1], n[3]), std::abs(n[2] - n[0]), std::abs(n[3] - n[1])};
}

std::optional<gfx::Affine> matrixValue(pdf_obj* dictionary) {
  const auto v = leadingNumbers(po::get(dictionary, "Matrix"), 6);
  if (!v) return std::nullopt;
  const auto& n = *v;
  return gfx::Affine{n[0], n[1], n[2], n[3], n[4], n[5]};
}

pdf_obj* normalAppearanceStream(pdf_obj* annotation) {
  pdf_obj* ap = po::get(annotation, "AP");
  if (!po::isDictionary(ap)) return nullptr;
  pdf_obj* normal = po::get(ap, "N");
  return po::isStream(normal) ? normal : nullptr;
}

bool rectMatchesBounds(const gfx::Rect& rect, const gfx::Rect& boundsIn) {
  const gfx::Rect bounds = boundsIn.standardized();
  return std::abs(rect.midX() - bounds.midX()) < 2.0 && std::abs(rect.midY() - bounds.midY()) < 2.0 &&
         std::abs(rect.width - bounds.width) < 2.0 && std::abs(rect.height - bounds.height) < 2.0;
}

std::optional<AppearanceStream> appearanceStream(pdf_obj* annots, const gfx::Rect& bounds) {
  if (!po::isArray(annots)) return std::nullopt;
  for (int i = 0, n = po::length(annots); i < n; ++i) {
    pdf_obj* entry = po::item(annots, i);
    if (!po::isDictionary(entry)) continue;
    const auto rect = rectValue(entry, "Rect");
    if (!rect || !rectMatchesBounds(*rect, bounds)) continue;
    pdf_obj* stream = normalAppearanceStream(entry);
    if (!stream) continue;
    auto data = po::streamData(stream);
    if (!data) continue;
    const gfx::Rect standard = bounds.standardized();
    AppearanceStream found{std::move(*data), rectValue(stream, "BBox").value_or(gfx::Rect{0, 0, standard.width, standard.height}),
                           matrixValue(stream).value_or(gfx::Affine::identity()), nullptr};
    pdf_obj* resources = po::get(stream, "Resources");
    if (po::isDictionary(resources)) found.resources = resources;
    return found;
  }
  return std::nullopt;
}

}  // namespace forms::AppearanceReplay
