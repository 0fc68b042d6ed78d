#pragma once
// The user's handwritten signature, kept in the settings as JSON data: an array of strokes in drawing
// order, each {"points": [{"x": .., "y": ..}, ...]} in the signature pad's coordinates. The signature pad
// saves it and the signature tool loads it. Main thread (core::Settings).

#include <QByteArray>

#include <optional>
#include <vector>

#include "platform/gfx/Path.h"

namespace editor {

inline constexpr char signatureSettingsKey[] = "ravavidir.signature.strokes";

struct SignaturePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const SignaturePoint&, const SignaturePoint&) = default;
};

struct SignatureStroke {
  std::vector<SignaturePoint> points;
  friend bool operator==(const SignatureStroke&, const SignatureStroke&) = default;
};

// The JSON form; none when a point is not a finite number.
std::optional<QByteArray> encodeSignatureStrokes(const std::vector<SignatureStroke>& strokes);
// None unless the data is that JSON shape throughout (keys in any order, other keys ignored) with finite
// numbers.
std::optional<std::vector<SignatureStroke>> decodeSignatureStrokes(const QByteArray& json);

// One path per stored stroke: a polyline through its points (an empty path for a stroke without points).
// Empty when nothing is stored or the stored value cannot be read.
std::vector<gfx::Path> loadSignaturePaths();
// Replaces the stored signature with one stroke per path (signaturePoints); when it cannot be encoded the
// old one stays. An empty list stores an empty array, which loads as no signature.
void saveSignaturePaths(const std::vector<gfx::Path>& paths);

// One point per element of the path, in order: a curve's end point, the first point of any other element
// (a close gives its subpath's start).
std::vector<gfx::Point> signaturePoints(const gfx::Path& path);

}  // namespace editor
