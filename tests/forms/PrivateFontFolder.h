#pragma once
// Points the embedded font folder at a fresh temporary runtime folder for one test.

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace formstest {

class PrivateFontFolder {
 public:
  PrivateFontFolder();
  ~PrivateFontFolder();
  PrivateFontFolder(const PrivateFontFolder&) = delete;
  PrivateFontFolder& operator=(const PrivateFontFolder&) = delete;

  const std::string& runtimeFolder() const { return runtime_.path(); }
  // The user's font folder in it, which holds one folder per process.
  std::string baseFolder() const { return runtime_.path() + "/RAVAvidirFonts"; }
  // This process's font folder in it (made when missing).
  std::string fontFolder() const;
  // File names in the font folder, sorted.
  std::vector<std::string> files() const;

 private:
  testsupport::TempDir runtime_;
  testsupport::ScopedEnvironment runtimeDir_;
};

}  // namespace formstest
