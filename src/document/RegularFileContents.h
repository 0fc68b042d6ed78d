#pragma once
// What the document system reads of a file it opens: the contents of a regular file no larger than the
// application reads, read once. A device, a pipe or a folder (which could be read forever, block, or not be
// read at all) and an oversized file give nothing; the caller reports the file as unreadable.

#include <optional>

#include <QString>

#include "platform/core/Bytes.h"

namespace document {

struct FileStamp;

// `read`, when given, gets the stamp of the file the contents came from.
std::optional<core::Bytes> regularFileContents(const QString& path, FileStamp* read = nullptr);

}  // namespace document
