#pragma once
// The form fixture encrypted by qpdf in each way the Standard security handler supports, made once per
// test run.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "objects/PDFGraph.h"
#include "platform/core/Bytes.h"

namespace objects::testing {

struct EncryptionKind {
  std::string name;
  std::vector<std::string> qpdfOptions;
  bool aes = false;
  std::size_t keyBytes = 16;
};

const std::vector<EncryptionKind>& encryptionKinds();

// formPdf() encrypted with the empty user password (and objects in object streams when asked);
// nothing when qpdf is not available.
std::optional<core::Bytes> encryptedForm(const EncryptionKind& kind, bool objectStreams = false);

struct FormObjects {
  std::int64_t content = 0;  // the page's content stream
  std::int64_t widget = 0;   // the text widget "Name"
};
// qpdf renumbers objects when it rewrites a file, so the form's objects are looked up.
FormObjects findFormObjects(PDFGraph& graph);

std::ostream& operator<<(std::ostream& out, const EncryptionKind& kind);

// Replaces the first `from` at or after `offset` by `to` of the same length; false when not found.
bool patchBytes(core::Bytes& file, std::int64_t offset, const std::string& from, const std::string& to);

}  // namespace objects::testing
