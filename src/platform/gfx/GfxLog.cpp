/*
 * Holds the one definition of the logging category the header declares.
 */
#include "platform/gfx/GfxLog.h"

Q_LOGGING_CATEGORY(lcGfx, RAVAVIDIR_APP_ID ".gfx")
