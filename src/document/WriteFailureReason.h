#pragma once
// Why a file could not be written, in plain words for the save alert ("The disk is full."); the log keeps
// the system's own words. Any thread.

#include <QString>

namespace document {

// The reason for a failed write of `target` with the errno `code`; empty when there is nothing plainer to
// say than that the file could not be written.
QString plainWriteFailureReason(int code, const QString& target);

}  // namespace document
