/*
 * Opens an encrypted PDF and gives the ciphers their keys. The constructor checks the dictionary,
 * fills the permissions, identifier and cipher choice that key derivation reads, then derives a
 * file key and tests it against /U, first with the password as the user's and then as the owner's.
 * After that, crypt mixes the file key with an object's number and generation into a key for that
 * object and runs RC4 or AES with it. An object that exists has therefore passed the /U test,
 * since every failure in the constructor throws.
 */
#include "objects/PDFSecurity.h"

#include <string.h>

#include <algorithm>

#include "objects/CipherPrimitives.h"
#include "objects/Dictionary.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/XRefSections.h"

namespace objects {
namespace {

constexpr std::size_t kPasswordValueLength = 32;
// From revision 3 on only the first 16 bytes of /U carry the check value; the rest is filler, so
// comparing all 32 would reject good files.
constexpr std::size_t kCheckedUserBytes = 16;
constexpr std::size_t kMaxKeyLength = 16;
constexpr std::size_t kAesKeyLength = 16;
constexpr std::size_t kAesBlock = 16;
// An AES object key is min(n + 5, 16) bytes; shorter file keys would give the cipher a short key.
constexpr std::size_t kMinAesFileKeyLength = kAesKeyLength - 5;

// Being noreturn lets the constructor dereference its optionals right after a check that calls
// this.
[[noreturn]] void refuse(std::string message) {
  throw OriginalFormSaveError::unsupportedEncryption(std::move(message));
}

// Gives the file key length in bytes from /Length in bits: 128 gives 16, 40 gives 5, and anything
// lower, negative numbers included, also gives 5. Without /Length, version 1 means 5 bytes and
// other versions 16. The constructor has already limited the revision to 2 to 4, so a dictionary
// with neither /Length nor /V gets 16.
std::size_t keyLength(ByteView dictionary, std::int64_t revision) {
  std::size_t bytes;
  if (const auto bits = integerValue("Length", dictionary)) {
    bytes = *bits < 40 ? 5 : static_cast<std::size_t>(std::min<std::int64_t>(*bits / 8, kMaxKeyLength));
  } else {
    const std::int64_t version = integerValue("V", dictionary).value_or(revision);
    bytes = version == 1 ? 5 : 16;
  }
  return std::min(bytes, kMaxKeyLength);
}

// /O or /U as a string of at least 32 bytes; the first 32 are used.
std::optional<Bytes> passwordValue(std::string_view key, ByteView dictionary) {
  const auto raw = dictionaryValue(key, dictionary);
  if (!raw) return std::nullopt;
  auto bytes = stringBytes(*raw);
  if (!bytes || bytes->size() < kPasswordValueLength) return std::nullopt;
  bytes->resize(kPasswordValueLength);
  return bytes;
}

// Metadata counts as encrypted unless the value reads false; a name written /false is accepted as
// well. The answer changes the file key in fileKeyFor, not just the handling of metadata.
bool encryptsMetadata(ByteView dictionary) {
  const auto value = dictionaryValue("EncryptMetadata", dictionary);
  if (!value) return true;
  std::string_view text = trimmedText(latin1View(*value));
  if (!text.empty() && text.front() == '/') text.remove_prefix(1);
  return text != "false";
}

// Lowest byte first, and higher bytes beyond byteCount are dropped: 258 in 3 bytes becomes 02 01
// 00.
void appendLittleEndian(Bytes& buffer, std::uint64_t value, int byteCount) {
  for (int k = 0; k < byteCount; ++k) buffer.push_back(static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF));
}

// Password material is overwritten before its memory is given back.
class WipedOnExit {
 public:
  explicit WipedOnExit(Bytes& bytes) : bytes_(bytes) {}
  // The size is read here, at destruction, so the guard covers what the buffer holds by then.
  // Declare the guard after its buffer, so that it is destroyed first and the reference is still
  // valid.
  ~WipedOnExit() { explicit_bzero(bytes_.data(), bytes_.size()); }
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;

 private:
  Bytes& bytes_;
};

// Algorithms 3 and 7: the padded user password that the owner password's key recovers from /O.
Bytes userPasswordFromOwner(ByteView paddedOwnerPassword, ByteView ownerValue, std::int64_t revision,
                            std::size_t length) {
  Bytes digest = md5Digest(paddedOwnerPassword);
  WipedOnExit wipeDigest(digest);
  if (revision >= 3) {
    for (int round = 0; round < 50; ++round) digest = md5Digest(digest);
  }
  // This is a view into digest, so digest must stay unchanged from here on.
  const ByteView key = ByteView(digest).first(length);
  if (revision == 2) return rc4Crypt(ownerValue, key);
  Bytes value(ownerValue.begin(), ownerValue.end());
  Bytes roundKey(key.size());
  WipedOnExit wipeRoundKey(roundKey);
  // Revision 3 and later put twenty RC4 layers on /O, each under the key XORed with its round
  // number. RC4 is its own inverse, so the same call takes a layer off; round 0 uses the key as it
  // is.
  for (int round = 19; round >= 0; --round) {
    for (std::size_t k = 0; k < key.size(); ++k) roundKey[k] = key[k] ^ static_cast<std::uint8_t>(round);
    value = rc4Crypt(value, roundKey);
  }
  return value;
}

}  // namespace

bool usesAESCryptFilter(ByteView encryptDictionary) {
  const std::string_view text = latin1View(encryptDictionary);
  return text.find("/AESV2") != std::string_view::npos || text.find("/AESV3") != std::string_view::npos;
}

PDFSecurity::PDFSecurity(ByteView encryptDictionary, ByteView identifier, std::int64_t encryptObjectID,
                         std::string_view password)
    : encryptObjectID_(encryptObjectID), identifier_(identifier.begin(), identifier.end()) {
  const std::string filter = nameValue("Filter", encryptDictionary).value_or("");
  if (filter != "Standard") refuse("Encryption filter " + filter + " is not Standard.");

  // A missing /R reads as 0 and is refused with the other revisions outside 2 to 4.
  const std::int64_t revision = integerValue("R", encryptDictionary).value_or(0);
  if (revision < 2 || revision > 4)
    refuse("Encryption revision " + std::to_string(revision) + " is not implemented.");

  const std::size_t length = keyLength(encryptDictionary, revision);
  aes_ = usesAESCryptFilter(encryptDictionary);
  if (aes_ && length < kMinAesFileKeyLength)
    refuse("Encryption key of " + std::to_string(length * 8) + " bits is too short for AES-128.");

  const auto owner = passwordValue("O", encryptDictionary);
  if (!owner) refuse("Encryption dictionary has no 32-byte /O value.");
  const auto user = passwordValue("U", encryptDictionary);
  if (!user) refuse("Encryption dictionary has no 32-byte /U value.");

  // /P is a 32-bit field; values written as unsigned numbers keep their low 32 bits.
  permissions_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(integerValue("P", encryptDictionary).value_or(-4)) & 0xFFFFFFFFu));

  Bytes padded = padPassword(password);
  WipedOnExit wipePadded(padded);
  // Both steps work through members: fileKeyFor reads permissions_ and identifier_, which must be
  // set by now, and checkUserPassword tests whatever fileKey_ holds.
  fileKey_ = fileKeyFor(padded, encryptDictionary, *owner, revision, length);
  if (checkUserPassword(*user, revision)) return;
  // The owner password opens the file too: it recovers the user password from /O.
  Bytes recovered = userPasswordFromOwner(padded, *owner, revision, length);
  WipedOnExit wipeRecovered(recovered);
  fileKey_ = fileKeyFor(recovered, encryptDictionary, *owner, revision, length);
  if (checkUserPassword(*user, revision)) return;
  // The constructor is about to throw, so the rejected key is cleared first.
  explicit_bzero(fileKey_.data(), fileKey_.size());
  refuse(password.empty() ? "Empty user password does not unlock this file."
                          : "The password does not unlock this file.");
}

// Hashes the padded password, /O, the permissions, the identifier and, in one case, four FF bytes,
// in that fixed order; any change of order gives another key.
Bytes PDFSecurity::fileKeyFor(ByteView paddedUserPassword, ByteView encryptDictionary, ByteView ownerValue,
                              std::int64_t revision, std::size_t length) const {
  Bytes buffer;
  WipedOnExit wipeBuffer(buffer);
  // Room for everything at once, so that no copy of the password is left behind by a reallocation.
  buffer.reserve(paddedUserPassword.size() + ownerValue.size() + 4 + identifier_.size() + 4);
  buffer.assign(paddedUserPassword.begin(), paddedUserPassword.end());
  buffer.insert(buffer.end(), ownerValue.begin(), ownerValue.end());
  // The signed value goes in as its 32-bit pattern: -4 becomes FC FF FF FF.
  appendLittleEndian(buffer, static_cast<std::uint32_t>(permissions_), 4);
  buffer.insert(buffer.end(), identifier_.begin(), identifier_.end());
  if (revision == 4 && !encryptsMetadata(encryptDictionary)) buffer.insert(buffer.end(), 4, 0xFF);
  Bytes digest = md5Digest(buffer);
  if (revision >= 3) {
    // Each round hashes only the first length bytes, unlike userPasswordFromOwner, which hashes
    // the whole digest again.
    for (int round = 0; round < 50; ++round) digest = md5Digest(ByteView(digest).first(length));
  }
  digest.resize(length);
  return digest;
}

// Revision 2 decrypts /U with the file key and expects the standard padding. Later revisions
// expect the MD5 of padding and identifier once the twenty RC4 layers are off.
bool PDFSecurity::checkUserPassword(ByteView userValue, std::int64_t revision) const {
  const ByteView checked = userValue.first(std::min(userValue.size(), kCheckedUserBytes));
  const Bytes& padding = passwordPadding();
  if (revision == 2) {
    const Bytes plain = rc4Crypt(checked, fileKey_);
    return std::equal(plain.begin(), plain.end(), padding.begin(), padding.begin() + kCheckedUserBytes);
  }
  Bytes target = padding;
  target.insert(target.end(), identifier_.begin(), identifier_.end());
  target = md5Digest(target);
  Bytes value(checked.begin(), checked.end());
  Bytes key(fileKey_.size());
  for (int round = 19; round >= 0; --round) {
    for (std::size_t k = 0; k < fileKey_.size(); ++k) key[k] = fileKey_[k] ^ static_cast<std::uint8_t>(round);
    value = rc4Crypt(value, key);
  }
  return value == target;
}

// Takes the low three bytes of the object number and the low two of the generation, so each object
// gets its own key. The result is five bytes longer than the file key, up to 16: a 5-byte file key
// gives 10 bytes, a 16-byte one stays at 16.
Bytes PDFSecurity::objectKey(std::int64_t objectNumber, std::int64_t generation) const {
  Bytes buffer = fileKey_;
  appendLittleEndian(buffer, static_cast<std::uint64_t>(objectNumber), 3);
  appendLittleEndian(buffer, static_cast<std::uint64_t>(generation), 2);
  // AES keys need this fixed salt in the hash; without it other readers would derive a different
  // key.
  if (aes_) buffer.insert(buffer.end(), {'s', 'A', 'l', 'T'});
  Bytes digest = md5Digest(buffer);
  digest.resize(std::min(fileKey_.size() + 5, kMaxKeyLength));
  return digest;
}

std::optional<Bytes> PDFSecurity::crypt(ByteView bytes, std::int64_t objectNumber, std::int64_t generation,
                                        bool encrypt) const {
  const Bytes key = objectKey(objectNumber, generation);
  // RC4 encrypts and decrypts with the same operation, so the direction does not matter here.
  if (!aes_) return rc4Crypt(bytes, key);
  if (encrypt) {
    const auto iv = randomBytes(kAesBlock);
    if (!iv) return std::nullopt;
    const auto cipher = aes128CBC(bytes, key, *iv, true);
    if (!cipher) return std::nullopt;
    // The initialization vector is stored in front of the cipher text, where the decrypting branch
    // below takes it from.
    Bytes result = *iv;
    result.insert(result.end(), cipher->begin(), cipher->end());
    return result;
  }
  // The input must hold the vector and at least one whole block: 32 or 48 bytes go on, 16 or 40
  // give nothing.
  if (bytes.size() < 2 * kAesBlock || bytes.size() % kAesBlock != 0) return std::nullopt;
  return aes128CBC(bytes.subspan(kAesBlock), key, bytes.first(kAesBlock), false);
}

std::optional<Bytes> PDFSecurity::encrypt(ByteView bytes, std::int64_t objectNumber, std::int64_t generation) const {
  return crypt(bytes, objectNumber, generation, true);
}

}  // namespace objects
