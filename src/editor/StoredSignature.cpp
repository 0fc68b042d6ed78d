/*
 * Turns signature strokes from paths into compact JSON bytes in the shared settings and back.
 * Saving flattens each path to a list of points, encodes the list and writes it; loading reads the
 * bytes, checks them and rebuilds polylines. Both directions are all or nothing: one bad point
 * rejects the whole signature, so a half-readable one is never drawn or stored.
 */
#include "editor/StoredSignature.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include <cmath>

#include "editor/Polylines.h"
#include "platform/core/Settings.h"

namespace editor {
namespace {

std::optional<double> finiteNumber(const QJsonValue& value) {
  if (!value.isDouble() || !std::isfinite(value.toDouble())) return std::nullopt;
  return value.toDouble();
}

std::optional<SignatureStroke> decodeStroke(const QJsonValue& value) {
  // Reading before the check on value is harmless: toObject() gives an empty object for other
  // types, and the lookup then gives an undefined value. The test for an object or array below
  // still decides.
  const QJsonValue points = value.toObject().value(QStringLiteral("points"));
  if (!value.isObject() || !points.isArray()) return std::nullopt;
  SignatureStroke stroke;
  for (const QJsonValue& point : points.toArray()) {
    const QJsonObject object = point.toObject();
    const auto x = finiteNumber(object.value(QStringLiteral("x")));
    const auto y = finiteNumber(object.value(QStringLiteral("y")));
    if (!point.isObject() || !x || !y) return std::nullopt;
    stroke.points.push_back({*x, *y});
  }
  return stroke;
}

}  // namespace

std::optional<QByteArray> encodeSignatureStrokes(const std::vector<SignatureStroke>& strokes) {
  QJsonArray array;
  for (const SignatureStroke& stroke : strokes) {
    QJsonArray points;
    for (const SignaturePoint& p : stroke.points) {
      // JSON cannot express NaN or infinity. Qt would write null, which finiteNumber refuses on
      // loading, so the signature would be replaced by one that no longer loads.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
      points.append(QJsonObject{{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}});
    }
    array.append(QJsonObject{{QStringLiteral("points"), points}});
  }
  return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<SignatureStroke>> decodeSignatureStrokes(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  std::vector<SignatureStroke> strokes;
  for (const QJsonValue& value : document.array()) {
    std::optional<SignatureStroke> stroke = decodeStroke(value);
    if (!stroke) return std::nullopt;
    strokes.push_back(std::move(*stroke));
  }
  return strokes;
}

std::vector<gfx::Path> loadSignaturePaths() {
  const QVariant stored = core::Settings::shared().value(QString::fromLatin1(signatureSettingsKey));
  // Stored as data; a string under the key is someone else's value.
  if (stored.typeId() != QMetaType::QByteArray) return {};
  const std::optional<std::vector<SignatureStroke>> strokes = decodeSignatureStrokes(stored.toByteArray());
  if (!strokes) return {};
  std::vector<gfx::Path> paths;
  paths.reserve(strokes->size());
  for (const SignatureStroke& stroke : *strokes) {
    std::vector<gfx::Point> points;
    points.reserve(stroke.points.size());
    for (const SignaturePoint& p : stroke.points) points.push_back({p.x, p.y});
    paths.push_back(polylinePath(points));
  }
  return paths;
}

void saveSignaturePaths(const std::vector<gfx::Path>& paths) {
  std::vector<SignatureStroke> strokes;
  strokes.reserve(paths.size());
  for (const gfx::Path& path : paths) {
    SignatureStroke stroke;
    for (gfx::Point p : signaturePoints(path)) stroke.points.push_back({p.x, p.y});
    strokes.push_back(std::move(stroke));
  }
  if (std::optional<QByteArray> json = encodeSignatureStrokes(strokes))
    core::Settings::shared().setValue(QString::fromLatin1(signatureSettingsKey), *json);
}

std::vector<gfx::Point> signaturePoints(const gfx::Path& path) {
  std::vector<gfx::Point> points;
  // Subpaths run together into one list. Subpaths of 3 and 2 points give 5 points, and loading
  // then draws a line from the third to the fourth. Strokes that must stay apart need a path each.
  for (const pdf::InkPath& line : polylines(path)) points.insert(points.end(), line.begin(), line.end());
  return points;
}

}  // namespace editor
