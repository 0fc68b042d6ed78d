#pragma once
// File permissions do not stop root. Tests of unreadable files and read-only folders that find themselves
// running as root run again in a child process that has given up root for "nobody".

#include <memory>
#include <string>

#include "support/TestSupport.h"

namespace documenttest {

// In the root process: runs the current test again as "nobody" in a child process, with `folder` opened to
// it, checks that it passed, and returns true (the caller returns at once). In the child, or when not root:
// returns false and the test runs here. `folder` is the test's folder; in the child it is set to the
// parent's folder.
bool ranUnprivilegedElsewhere(std::string& folder);
// In such a child: the parent's folder, which the child must use instead of making its own.
const char* unprivilegedChildFolder();

// The test's folder: a fresh temporary one, or in such a child the parent's (which the parent removes).
class TestFolder {
 public:
  TestFolder();
  std::string path;

 private:
  std::unique_ptr<testsupport::TempDir> temp_;
};

}  // namespace documenttest
