#pragma once
// Logging categories "<application id>.<component>".

#include <QLoggingCategory>

namespace core {

const char* applicationId();  // reverse-DNS id, also the desktop file's name

}  // namespace core

Q_DECLARE_LOGGING_CATEGORY(lcSave)           // "<app id>.save"
Q_DECLARE_LOGGING_CATEGORY(lcDocument)       // "<app id>.document"
Q_DECLARE_LOGGING_CATEGORY(lcRasterMemory)   // "<app id>.RasterMemory"
Q_DECLARE_LOGGING_CATEGORY(lcHangWatchdog)   // "<app id>.HangWatchdog"
