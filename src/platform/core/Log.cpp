/*
 * Defines the logging categories by pasting suffixes onto RAVAVIDIR_APP_ID, which therefore has to
 * be a string literal.
 */
#include "platform/core/Log.h"

namespace core {

const char* applicationId() {
  return RAVAVIDIR_APP_ID;
}

}  // namespace core

Q_LOGGING_CATEGORY(lcSave, RAVAVIDIR_APP_ID ".save")
Q_LOGGING_CATEGORY(lcDocument, RAVAVIDIR_APP_ID ".document")
Q_LOGGING_CATEGORY(lcRasterMemory, RAVAVIDIR_APP_ID ".RasterMemory")
Q_LOGGING_CATEGORY(lcHangWatchdog, RAVAVIDIR_APP_ID ".HangWatchdog")
