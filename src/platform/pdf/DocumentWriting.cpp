// Writing the live document: whole files (kept as they are, or encrypted for export) and incremental updates.

#include <algorithm>
#include <cstring>

#include "platform/core/SecretWipe.h"
#include "platform/mupdf/DocumentBytes.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/IncrementalUpdate.h"
#include "platform/pdf/OpenBytes.h"

namespace pdf {

namespace {

// Every permission bit set but the two reserved low ones, as the standard handler writes "all allowed".
constexpr int kAllPermissions = ~3;
// AES needs a 1.6 header; MuPDF keeps the document's own version when it encrypts.
constexpr int kAesMinimumVersion = 16;

void copyPassword(char (&target)[128], const std::string& password) {
  std::memset(target, 0, sizeof target);
  std::memcpy(target, password.data(), std::min(password.size(), sizeof target - 1));
}

// Encrypting changes the writer's document (its security handler, /Encrypt, /ID), so it is done on a copy
// opened from the plain bytes, never on the live document.
core::Bytes encryptedCopy(core::ByteView whole, const std::string& password, const WriteOptions& choices) {
  auto copy = openPdfWithPassword(whole, password);
  pdf_document* doc = pdfOf(copy);
  doc->version = std::max(doc->version, kAesMinimumVersion);
  pdf_write_options options = pdf_default_write_options;
  // The passwords are copied into the options: wiped again however the write ends.
  mupdf::WipedWritePasswords wipePasswords{options};
  options.do_compress = 1;
  options.do_encrypt = PDF_ENCRYPT_AES_128;
  options.permissions = kAllPermissions;
  // Without an owner password the user password guards both, as the PDF reference says.
  copyPassword(options.opwd_utf8, choices.ownerPassword.empty() ? choices.userPassword : choices.ownerPassword);
  copyPassword(options.upwd_utf8, choices.userPassword);
  return mupdf::writeDocumentBytes(doc, options);
}

}  // namespace

core::Bytes Document::write() const { return write(WriteOptions{}); }

namespace {

core::Bytes writeWhole(pdf_document* doc, int encryption) {
  pdf_write_options options = pdf_default_write_options;
  // Leaves out what nothing refers to any more (removed pages). Only level 1: higher levels renumber and
  // merge the live document's own objects.
  options.do_garbage = 1;
  options.do_compress = 1;
  options.do_compress_images = 1;
  options.do_compress_fonts = 1;
  options.do_encrypt = encryption;
  return mupdf::writeDocumentBytes(doc, options);
}

}  // namespace

core::Bytes Document::writeDecrypted() const {
  if (locked_) throw std::logic_error("a locked document cannot be written");
  return writeWhole(pdf_, PDF_ENCRYPT_NONE);
}

core::Bytes Document::write(const WriteOptions& choices) const {
  if (locked_) throw std::logic_error("a locked document cannot be written");
  core::Bytes whole = writeWhole(pdf_, PDF_ENCRYPT_KEEP);
  if (choices.userPassword.empty() && choices.ownerPassword.empty()) return whole;
  return encryptedCopy(whole, unlockPassword_, choices);
}

core::Bytes Document::writeIncremental() const {
  if (locked_) throw std::logic_error("a locked document cannot be written");
  return writeIncrementalUpdate(pdf_, openedBytes(), unlockPassword_);
}

}  // namespace pdf
