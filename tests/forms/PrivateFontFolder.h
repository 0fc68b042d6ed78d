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
  std::string fontFolder() const { return runtime_.path() + "/RAVAvidirFonts"; }
  // File names in the font folder, sorted.
  std::vector<std::string> files() const;

 private:
  testsupport::TempDir runtime_;
  testsupport::ScopedEnvironment runtimeDir_;
};

}  // namespace formstest
