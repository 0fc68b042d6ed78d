#pragma once
// Small hostile files, each damaged in one way a crafted or broken writer damages a page tree or the
// numbers the cross-reference data gives. Every layer that opens files runs the same table. Kept free of
// GoogleTest so that the fuzz seeds can be written from it too.

#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace testsupport {

struct CraftedFile {
  std::string name;   // also the seed file's name
  core::Bytes bytes;
  int reachablePages = 0;  // the pages a reader finds by walking the tree; each is Letter sized but the huge one
};

std::vector<CraftedFile> craftedFiles();

}  // namespace testsupport
