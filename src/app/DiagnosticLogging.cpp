/*
 * Installs filter rules that switch off debug and info output for categories under
 * RAVAVIDIR_APP_ID.
 */
#include "app/DiagnosticLogging.h"

#include <QLoggingCategory>

namespace app {

void quietDiagnosticLogging() {
  QLoggingCategory::setFilterRules(QStringLiteral(RAVAVIDIR_APP_ID ".*.debug=false\n" RAVAVIDIR_APP_ID ".*.info=false"));
}

}  // namespace app
