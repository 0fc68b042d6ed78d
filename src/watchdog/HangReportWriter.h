#pragma once
// Writes hang reports into the user's state folder, one file per stall.

#include <optional>
#include <string>

#include <QDateTime>

namespace watchdog {

// A first report goes to a new file named after `date` (never over an existing file: "-2", "-3" are added);
// a follow-up is appended to `reportPath`, the current stall's file, whose old text is read back and
// rewritten with it (a file that is gone or not UTF-8 text is replaced by the follow-up alone); a
// follow-up without a file starts one. Files are written whole (mode 0600) in a folder closed to others.
// `reportPath` is set to the new file. Returns the path written, or nothing after logging why.
std::optional<std::string> writeHangReport(const std::string& text, bool followUp, const QDateTime& date,
                                           std::optional<std::string>& reportPath);

}  // namespace watchdog
