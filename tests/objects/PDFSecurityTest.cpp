/*
 * Checks that PDFSecurity derives the right file key from an encryption dictionary, a file
 * identifier and a password, and that it refuses what it cannot open. The first tests pass
 * handwritten dictionaries to the constructor or call the cipher helpers directly. The others have
 * qpdf encrypt a form and open it through PDFGraph, whose constructor sets up the security object
 * and lets its OriginalFormSaveError out. Several of them alter the Encrypt dictionary, where a
 * wrong key shows up as a password that no longer unlocks the file. Tests that need qpdf are
 * skipped without it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/ByteLiterals.h"
#include "objects/CipherPrimitives.h"
#include "objects/EncryptedFixtures.h"
#include "objects/ExternalTools.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/PDFGraph.h"
#include "objects/PDFSecurity.h"
#include "objects/PdfFixtureBuilder.h"

namespace objects {
namespace {

using testing::b;

// 64 hex digits make 32 bytes, the size /O and /U must have; '1' gives 32 bytes of 0x11.
std::string hex32(char digit) {
  return "<" + std::string(64, digit) + ">";
}

// The message PDFSecurity's constructor refuses the dictionary with, or nothing when it opens it.
std::optional<std::string> refusal(const std::string& dictionary, const std::string& identifier = "id") {
  try {
    PDFSecurity security(b(dictionary), b(identifier), 9);
  } catch (const OriginalFormSaveError& error) {
    // This cannot be an ASSERT, which returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_EQ(error.kind(), OriginalFormSaveError::Kind::unsupportedEncryption);
    return error.description();
  }
  return std::nullopt;
}

TEST(PDFSecurity, RefusesWhatItCannotOpen) {
  // Both values have a valid length, so the cases that use them get past the size checks and fail
  // for their own reason.
  const std::string ou = " /O " + hex32('1') + " /U " + hex32('2');
  struct Case {
    std::string dictionary;
    std::string message;
  };
  // A missing /Filter and one that is not a name both read as empty, hence the double space in
  // those messages, and a missing /R reads as 0. 62 digits are 31 bytes, one too few for /O; 96
  // digits are 48 bytes, which pass, so the complaint moves on to /U.
  const std::vector<Case> cases = {
      {"<< /Filter /Adobe.PubSec /R 2" + ou + " >>", "Encryption filter Adobe.PubSec is not Standard."},
      {"<< /R 2" + ou + " >>", "Encryption filter  is not Standard."},
      {"<< /Filter Standard /R 2" + ou + " >>", "Encryption filter  is not Standard."},
      {"<< /Filter /Standard /R 5" + ou + " >>", "Encryption revision 5 is not implemented."},
      {"<< /Filter /Standard /R 6" + ou + " >>", "Encryption revision 6 is not implemented."},
      {"<< /Filter /Standard" + ou + " >>", "Encryption revision 0 is not implemented."},
      {"<< /Filter /Standard /R 3 /O <" + std::string(62, '1') + "> /U " + hex32('2') + " >>",
       "Encryption dictionary has no 32-byte /O value."},
      {"<< /Filter /Standard /R 3 /U " + hex32('2') + " >>", "Encryption dictionary has no 32-byte /O value."},
      {"<< /Filter /Standard /R 3 /O /NotAString /U " + hex32('2') + " >>", "Encryption dictionary has no 32-byte /O value."},
      {"<< /Filter /Standard /R 3 /O <" + std::string(96, '1') + "> /U (short) >>",
       "Encryption dictionary has no 32-byte /U value."},
      {"<< /Filter /Standard /R 3" + ou + " >>", "Empty user password does not unlock this file."},
      {"<< /Filter /Standard /R 2" + ou + " >>", "Empty user password does not unlock this file."},
      {"<< /Filter /Standard /V 4 /R 4 /Length 40 /CF << /StdCF << /CFM /AESV2 >> >>" + ou + " >>",
       "Encryption key of 40 bits is too short for AES-128."},
  };
  // The made-up /O and /U match no password, yet the AESV2 case reports its 40-bit key, so the key
  // length is checked before the password.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.dictionary), c.message) << c.dictionary;
}

TEST(PDFSecurity, CipherPrimitives) {
  // The published RC4 test vector: key "Key", plaintext "Plaintext".
  EXPECT_EQ(core::hexLower(rc4Crypt(b("Plaintext"), b("Key"))), "bbf316e8d940af0ad3");
  // An empty key returns the data unchanged.
  EXPECT_EQ(rc4Crypt(b("same"), {}), b("same"));
  EXPECT_EQ(padPassword(""), passwordPadding());
  Bytes padded = b("abc");
  // Three password bytes and the first 29 padding bytes make the fixed length of 32; a password of
  // 40 bytes is cut to 32.
  padded.insert(padded.end(), passwordPadding().begin(), passwordPadding().begin() + 29);
  EXPECT_EQ(padPassword("abc"), padded);
  EXPECT_EQ(padPassword(std::string(40, 'x')), Bytes(32, 'x'));
  // PDFDocEncoding, as MuPDF reads a typed password: characters it has no code for are left out.
  Bytes docEncoded = {0x97, 'k', 0x95, 0xF3, 0xA0, 0x9B, 'x'};
  docEncoded.insert(docEncoded.end(), passwordPadding().begin(), passwordPadding().begin() + 25);
  EXPECT_EQ(padPassword("ŠkąŁó€łźx"), docEncoded);
  // The cut is made on encoded bytes: 31 letters and the first Ł fill all 32 places and the second
  // Ł is dropped. In UTF-8 each Ł would have taken two bytes.
  Bytes cut(31, 'x');
  cut.push_back(0x95);
  EXPECT_EQ(padPassword(std::string(31, 'x') + "ŁŁ"), cut);
  EXPECT_EQ(md5Digest({}).size(), 16u);
  EXPECT_EQ(aes128CBC(b("data"), Bytes(15, 1), Bytes(16, 0), true), std::nullopt);  // short key
  EXPECT_TRUE(usesAESCryptFilter(b("<< /CF << /StdCF << /CFM /AESV2 >> >> >>")));
  // The AES name counts even under an unrelated key, so the answer does not depend on the /CF
  // structure.
  EXPECT_TRUE(usesAESCryptFilter(b("<< /Note /AESV3 >>")));
  EXPECT_FALSE(usesAESCryptFilter(b("<< /CF << /StdCF << /CFM /V2 >> >> >>")));
}

class EncryptedFixture : public ::testing::TestWithParam<testing::EncryptionKind> {
 protected:
  void SetUp() override {
    const auto file = testing::encryptedForm(GetParam());
    // A skip in SetUp keeps the test body from running, so the bodies can rely on file_ being
    // filled.
    if (!file) GTEST_SKIP() << "qpdf not available";
    file_ = *file;
  }
  // The Encrypt dictionary's offset in the file.
  std::int64_t encryptOffset() {
    PDFGraph graph(file_);
    // std::get throws on another kind of entry, but PDFGraph has already refused a file whose
    // Encrypt entry is not a regular object.
    return std::get<XRefEntry::Uncompressed>(graph.entries().find(*graph.encryptID())->kind).offset;
  }
  Bytes file_;
};

TEST_P(EncryptedFixture, OpensWithTheEmptyUserPasswordAndDecrypts) {
  PDFGraph graph(file_);
  ASSERT_TRUE(graph.security());
  const PDFSecurity& security = *graph.security();
  EXPECT_EQ(security.aes(), GetParam().aes);
  EXPECT_EQ(security.fileKey().size(), GetParam().keyBytes);
  EXPECT_EQ(security.permissions(), -4);
  EXPECT_EQ(security.encryptObjectID(), *graph.encryptID());
  // The object key is five bytes longer than the file key but at most 16, the size of an MD5
  // digest: 5 gives 10, and 16 gives 16 rather than 21.
  EXPECT_EQ(security.objectKey(4, 0).size(), std::min<std::size_t>(GetParam().keyBytes + 5, 16));
  const auto form = testing::findFormObjects(graph);
  const auto content = graph.object(form.content);
  ASSERT_TRUE(content && content->stream);
  EXPECT_EQ(latin1Text(*content->stream), testing::kFormPageContent);
  EXPECT_EQ(graph.textValue("DA", form.widget), QString("/Helv 12 Tf 0 g"));
  EXPECT_EQ(graph.textValue("V", form.widget), QString("value"));
}

TEST_P(EncryptedFixture, CryptRoundTripsPerObject) {
  PDFGraph graph(file_);
  const PDFSecurity& security = *graph.security();
  const Bytes plain = b("some string bytes");
  const auto sealed = security.encrypt(plain, 12, 0);
  ASSERT_TRUE(sealed);
  EXPECT_NE(*sealed, plain);
  EXPECT_EQ(security.crypt(*sealed, 12, 0, false), plain);
  const auto otherGeneration = security.crypt(*sealed, 12, 1, false);
  // The generation is part of the object key. With the wrong one, RC4 yields other bytes and AES
  // may also fail on the padding and yield nullopt; comparing with an optional accepts both.
  EXPECT_NE(otherGeneration, std::optional<Bytes>(plain));
  if (security.aes()) {
    // AES output is a 16-byte initialization vector plus the padded data. Empty input still gets
    // one padding block, 16 + 16 = 32, and 16 bytes of input get a second block, 16 + 32 = 48.
    EXPECT_EQ(security.encrypt({}, 1, 0)->size(), 32u);
    EXPECT_EQ(security.encrypt(Bytes(16, 7), 1, 0)->size(), 48u);
    // 0 and 16 leave no data block after the vector; 31 and 40 are not multiples of 16.
    for (std::size_t length : {0, 16, 31, 40}) EXPECT_EQ(security.crypt(Bytes(length, 1), 1, 0, false), std::nullopt) << length;
    // A final block whose padding does not check.
    Bytes badPadding = *security.encrypt(b("0123456789abcdef"), 1, 0);
    // The 48 bytes are vector, data and a full block of padding. Cutting to 32 makes the data
    // block the last one, and its final byte 'f' is 102, outside the valid padding range of 1 to
    // 16.
    badPadding.resize(32);
    EXPECT_EQ(security.crypt(badPadding, 1, 0, false), std::nullopt);
  } else {
    // RC4 is a stream cipher, so the length does not change.
    EXPECT_EQ(sealed->size(), plain.size());
  }
}

TEST_P(EncryptedFixture, KeyDerivationReadsLengthVersionPermissionsAndMetadata) {
  const std::int64_t offset = encryptOffset();
  const bool fortyBits = GetParam().keyBytes == 5;
  // Without /Length, /V 1 gives 5 bytes and /V 2 or 4 gives 16: the same keys as written.
  Bytes noLength = file_;
  const std::string length = fortyBits ? "/Length 40" : "/Length 128";
  // Spaces of equal length keep every later offset in the cross-reference valid. The search starts
  // at the Encrypt dictionary so that it does not hit the /Length of an earlier stream.
  ASSERT_TRUE(testing::patchBytes(noLength, offset, length, std::string(length.size(), ' ')));
  // The constructor throws if the password does not check, so getting this far also shows that the
  // key itself is unchanged.
  EXPECT_EQ(PDFGraph(noLength).security()->fileKey().size(), GetParam().keyBytes);
  // A missing /P is -4, which is what the fixture has.
  Bytes noPermissions = file_;
  ASSERT_TRUE(testing::patchBytes(noPermissions, offset, "/P -4", "     "));
  EXPECT_EQ(PDFGraph(noPermissions).security()->permissions(), -4);
  // Another /P changes the key, so the password no longer checks.
  Bytes otherPermissions = file_;
  // -4 and -8 differ in a single bit, and that is enough to give another key.
  ASSERT_TRUE(testing::patchBytes(otherPermissions, offset, "/P -4", "/P -8"));
  try {
    PDFGraph graph(otherPermissions);
    ADD_FAILURE() << "opened with a changed /P";
  } catch (const OriginalFormSaveError& error) {
    EXPECT_EQ(error.description(), "Empty user password does not unlock this file.");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EncryptedFixture, ::testing::ValuesIn(testing::encryptionKinds()),
                         [](const auto& info) {
                           std::string name;
                           // Test names may not contain punctuation or spaces, so kinds that
                           // differ only in those would collide. The cast matters because isalnum
                           // is undefined for negative char values.
                           for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(PDFSecurity, EncryptMetadataFalseEntersTheKey) {
  const auto& kinds = testing::encryptionKinds();
  // The last kind has to be the one written with /EncryptMetadata false, or the patch below finds
  // nothing to replace.
  const auto clear = testing::encryptedForm(kinds.back());
  if (!clear) GTEST_SKIP() << "qpdf not available";
  // Opening the untouched file first shows that the later throw comes from the flipped flag.
  ASSERT_NO_THROW(PDFGraph graph(*clear));
  Bytes flipped = *clear;
  // The space after true makes up for the shorter word, so no offset moves.
  ASSERT_TRUE(testing::patchBytes(flipped, 0, "/EncryptMetadata false", "/EncryptMetadata true "));
  EXPECT_THROW(PDFGraph graph(flipped), OriginalFormSaveError);
}

// The Encrypt dictionary rewritten in an update with "/EncryptMetadata false" added.
TEST(PDFSecurity, EncryptMetadataFalseChangesTheKeyOnlyForRevision4) {
  for (const auto& kind : testing::encryptionKinds()) {
    // These kinds already have the entry, and adding it again would make a duplicate key.
    if (kind.name.find("clear") != std::string::npos) continue;
    const auto file = testing::encryptedForm(kind);
    if (!file) GTEST_SKIP() << "qpdf not available";
    PDFGraph graph(*file);
    Bytes dictionary = *graph.object(*graph.encryptID())->dictionary;
    // Inserting two bytes before the end puts the entry inside the closing >>, which relies on the
    // stored dictionary ending exactly there.
    dictionary.insert(dictionary.end() - 2, {'/', 'E', 'n', 'c', 'r', 'y', 'p', 't', 'M', 'e', 't', 'a', 'd', 'a', 't', 'a', ' ',
                                             'f', 'a', 'l', 's', 'e', ' '});
    const Bytes updated = testing::appendUpdate(graph, {{*graph.encryptID(), dictionary}});
    // rfind with position 0 tests for a prefix. Revisions 2 and 3 leave the flag out of the key,
    // so their files must still open.
    const bool revision4 = kind.name.rfind("R4", 0) == 0;
    if (revision4)
      EXPECT_THROW(PDFGraph reopened(updated), OriginalFormSaveError) << kind.name;
    else
      EXPECT_NO_THROW(PDFGraph reopened(updated)) << kind.name;
  }
}

// Every kind with a user and an owner password: either password opens the file with the same key, and
// no other does.
TEST(PDFSecurity, TheUserOrTheOwnerPasswordOpensAFileThatNeedsOne) {
  // The accented letters all have PDFDocEncoding codes that differ from their UTF-8 bytes, so a
  // password used without conversion would not unlock the file.
  const std::string user = "Škoda Łódka";
  const std::string owner = "Žofie";
  for (const auto& kind : testing::encryptionKinds()) {
    SCOPED_TRACE(kind.name);
    std::vector<std::string> options = kind.qpdfOptions;
    const auto encrypt = std::find(options.begin(), options.end(), "--encrypt");
    ASSERT_NE(encrypt, options.end());
    // The two arguments after --encrypt are the user and the owner password. options is a copy, so
    // the shared list of kinds stays as it was.
    encrypt[1] = user;
    encrypt[2] = owner;
    const auto file = testing::qpdfRewrite(testing::formPdf(), options);
    if (!file) GTEST_SKIP() << "qpdf not available";
    std::optional<Bytes> key;
    for (const std::string& password : {user, owner}) {
      PDFGraph graph(*file, std::nullopt, password);
      ASSERT_TRUE(graph.security());
      // The user password's key is stored in the first round and the owner password's key is
      // compared with it in the second.
      if (key) {
        EXPECT_EQ(graph.security()->fileKey(), *key);
      }
      key = graph.security()->fileKey();
      const auto form = testing::findFormObjects(graph);
      EXPECT_EQ(graph.textValue("V", form.widget), QString("value"));
    }
    // An empty password has its own message. The spelling without accents must fail too, which
    // shows that letters are not simplified before the check.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "Empty user password does not unlock this file."},
        {"wrong", "The password does not unlock this file."},
        {"Skoda Lodka", "The password does not unlock this file."},
    };
    for (const auto& [password, message] : refused) {
      try {
        PDFGraph graph(*file, std::nullopt, password);
        ADD_FAILURE() << "opened with \"" << password << "\"";
      } catch (const OriginalFormSaveError& error) {
        EXPECT_EQ(error.kind(), OriginalFormSaveError::Kind::unsupportedEncryption);
        EXPECT_EQ(error.description(), message);
      }
    }
  }
}

TEST(PDFSecurity, ObjectKeyTakesThreeNumberBytesAndTwoGenerationBytes) {
  // The first kind has to be RC4 with a 5-byte key: 5 + 5 gives the 10 bytes kept below, and AES
  // would mix additional bytes into the digest.
  const auto file = testing::encryptedForm(testing::encryptionKinds().front());
  if (!file) GTEST_SKIP() << "qpdf not available";
  PDFGraph graph(*file);
  const PDFSecurity& security = *graph.security();
  Bytes buffer = security.fileKey();
  // Both numbers go in low byte first: 0x123456 becomes 56 34 12, and generation 1 becomes 01 00.
  buffer.insert(buffer.end(), {0x56, 0x34, 0x12, 0x01, 0x00});
  Bytes expected = md5Digest(buffer);
  expected.resize(10);
  EXPECT_EQ(security.objectKey(0x123456, 1), expected);
  EXPECT_EQ(security.objectKey(0x7F123456, 0x10001), expected);  // higher bytes take no part
}

}  // namespace
}  // namespace objects
