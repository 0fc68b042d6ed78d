#pragma once
// Whether pages are drawn through the matched rasteriser, decided in one place: the process environment wins,
// then a debugging setting, then the user's "Match Acrobat on Screen"; with nothing set it is on.

#include <QProcessEnvironment>
#include <QString>
#include <QStringView>

#include "platform/core/Settings.h"

namespace raster {

inline constexpr char matchedRasterEnvironmentKey[] = "RAVAVIDIR_MATCHED_RASTER";
inline constexpr char debugMatchedRasterKey[] = "ravavidir.debugMatchedRaster";
inline constexpr char acrobatMatchedRenderingKey[] = "ravavidir.acrobatMatchedRendering";

// Reads both sources on every call, so a changed setting counts at once.
bool matchedRasterEnabled(const core::Settings& defaults, const QProcessEnvironment& environment);
// "0", "false", "no" or "off", ignoring case and white space at either end.
bool matchedRasterValueIsOff(QStringView value);
// The name of the notice that a matched raster has been stored: "ravavidir.matchedRasterReady".
const QString& matchedRasterReadyName();

}  // namespace raster
