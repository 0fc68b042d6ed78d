/*
 * Computes a zoom request's label and its next step in or out. A step from any state yields a
 * Custom value, so stepping never lands on Fit or Actual.
 */
#include "app/PageZoom.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
constexpr double kStep = 1.25;
constexpr double kMinScale = 0.2;
constexpr double kMaxScale = 8;
}  // namespace

QString PageZoom::label() const {
  if (std::holds_alternative<Fit>(value)) return QStringLiteral("Fit");
  if (std::holds_alternative<Actual>(value)) return QStringLiteral("100%");
  return QString::number(static_cast<long long>(std::round(std::get<Custom>(value).scale * 100))) + '%';
}

PageZoom PageZoom::zoomedIn() const {
  if (const auto* custom = std::get_if<Custom>(&value)) return PageZoom::custom(std::min(kMaxScale, custom->scale * kStep));
  // Fit and Actual carry no scale, so both step from 1.0: in gives 1.25, out gives 0.8.
  return PageZoom::custom(kStep);
}

PageZoom PageZoom::zoomedOut() const {
  if (const auto* custom = std::get_if<Custom>(&value)) return PageZoom::custom(std::max(kMinScale, custom->scale / kStep));
  return PageZoom::custom(1 / kStep);
}

}  // namespace app
