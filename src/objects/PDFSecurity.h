#pragma once
// The Standard security handler (revisions 2 to 4): derives the file key from the Encrypt dictionary, the
// first /ID string and the password that opens the file (the user's or the owner's), proves it against /U,
// and decrypts and encrypts strings and streams object by object with RC4 or AES-128-CBC. Only the file key
// is kept, never the password.

#include <cstdint>
#include <optional>
#include <string_view>

#include "objects/Syntax.h"

namespace objects {

class PDFSecurity {
 public:
  // `password` (UTF-8) is tried as the user password, then as the owner password; files that need none
  // open with the empty one. Throws OriginalFormSaveError::unsupportedEncryption with the reason when the
  // handler cannot open the file with it; the reason never holds the password.
  PDFSecurity(ByteView encryptDictionary, ByteView identifier, std::int64_t encryptObjectID,
              std::string_view password = {});

  const Bytes& fileKey() const { return fileKey_; }
  bool aes() const { return aes_; }
  std::int32_t permissions() const { return permissions_; }
  // The Encrypt dictionary's own object, which is never encrypted or decrypted; callers skip it.
  std::int64_t encryptObjectID() const { return encryptObjectID_; }
  const Bytes& identifier() const { return identifier_; }

  // Decrypts when `encrypt` is false; nothing when the cipher fails.
  std::optional<Bytes> crypt(ByteView bytes, std::int64_t objectNumber, std::int64_t generation, bool encrypt) const;
  std::optional<Bytes> encrypt(ByteView bytes, std::int64_t objectNumber, std::int64_t generation) const;
  Bytes objectKey(std::int64_t objectNumber, std::int64_t generation) const;

 private:
  // Algorithm 2: the key a user password (padded to 32 bytes) gives.
  Bytes fileKeyFor(ByteView paddedUserPassword, ByteView encryptDictionary, ByteView ownerValue,
                   std::int64_t revision, std::size_t length) const;
  bool checkUserPassword(ByteView userValue, std::int64_t revision) const;

  Bytes fileKey_;
  bool aes_ = false;
  std::int32_t permissions_ = -4;
  std::int64_t encryptObjectID_ = 0;
  Bytes identifier_;
};

// The Encrypt dictionary names the AES crypt filter (/AESV2 or /AESV3) anywhere in its bytes.
bool usesAESCryptFilter(ByteView encryptDictionary);

}  // namespace objects
