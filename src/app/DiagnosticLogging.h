#pragma once
// The program's own log categories write their diagnostic figures (debug and info: raster memory, render
// passes, reader repairs) only when asked for through QT_LOGGING_RULES, for example
// QT_LOGGING_RULES="org.ravavidir.RAVAvidir.*.info=true". Warnings and errors are always written.

namespace app {

// Call once, early in main. QT_LOGGING_RULES and QT_LOGGING_CONF still decide over it.
void quietDiagnosticLogging();

}  // namespace app
