#pragma once
// Logging category of the drawing layer: "<app id>.gfx".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGfx)
