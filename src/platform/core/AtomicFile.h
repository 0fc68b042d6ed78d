#pragma once
// The one way this program writes a whole file: the bytes go to a temporary file beside the target, which
// is flushed to disk, renamed over the target, and then the folder is flushed too, so that neither a failure
// at any moment nor a power cut leaves a half-written file or loses the new name.
//
// A replaced file keeps its owner and group where this process may set them. A temporary file that an
// earlier write to the same target left behind (this writer's name for it, last changed before this process
// started: a process killed while writing) is removed by the next write.
//
// Callers keep their own rules (which links to follow, which targets to refuse) and choose the permissions
// and whether an existing file may be replaced. Any thread; Linux file systems.

#include <span>
#include <string>

#include "platform/core/Bytes.h"

namespace core {

struct AtomicWriteOptions {
  enum class Permissions {
    // A replaced file keeps its permission bits; a new file gets 0666 less the umask.
    keepOrUsual,
    // 0600 whatever the file had: private files (reports, caches).
    ownerOnly,
  };
  enum class Existing {
    replace,
    // A target that exists, even one that appears while the bytes are written, is left alone.
    keep,
  };
  Permissions permissions = Permissions::keepOrUsual;
  Existing existing = Existing::replace;
};

struct AtomicWriteResult {
  enum class Status { written, nameTaken, failed } status = Status::failed;
  std::string reason;  // for `failed`: what went wrong ("No space left on device"), without the path
  int code = 0;        // for `failed`: the errno behind `reason`

  explicit operator bool() const { return status == Status::written; }
};

// Writes `parts` one after the other as the file at `path` (bytes of the file system's encoding). On
// `failed` before the rename the target is as it was and no temporary file is left. A failure to flush the
// folder after the rename is reported as `failed` too: the new file is then in place but may not survive a
// power cut. File systems that cannot flush a folder at all are not held against the write.
AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const ByteView> parts,
                                      const AtomicWriteOptions& options = {});
AtomicWriteResult writeFileAtomically(const std::string& path, ByteView bytes, const AtomicWriteOptions& options = {});

}  // namespace core
