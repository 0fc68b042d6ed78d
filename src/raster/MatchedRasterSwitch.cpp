/*
 * Settles the switch by presence, not by value: the first source that holds its key decides alone,
 * even when what it holds turns matched drawing off.
 */
#include "raster/MatchedRasterSwitch.h"

namespace raster {

bool matchedRasterValueIsOff(QStringView value) {
  const QString v = value.trimmed().toString().toLower();
  return v == u"0" || v == u"false" || v == u"no" || v == u"off";
}

bool matchedRasterEnabled(const core::Settings& defaults, const QProcessEnvironment& environment) {
  const QString environmentKey = QString::fromLatin1(matchedRasterEnvironmentKey);
  // A variable that is set but empty, or holds anything other than the four off words, counts as
  // on.
  if (environment.contains(environmentKey)) return !matchedRasterValueIsOff(environment.value(environmentKey));
  // The debugging setting, when stored, wins over the user's.
  for (const char* key : {debugMatchedRasterKey, acrobatMatchedRenderingKey}) {
    const QString k = QString::fromLatin1(key);
    if (defaults.contains(k)) return defaults.boolValue(k, false);
  }
  return true;
}

const QString& matchedRasterReadyName() {
  static const QString name = QStringLiteral("ravavidir.matchedRasterReady");
  return name;
}

}  // namespace raster
