#pragma once
// The ciphers and digests of the Standard security handler, over the platform crypto wrappers.

#include <optional>
#include <string_view>

#include "objects/Syntax.h"

namespace objects {

// The 32-byte padding string of the PDF standard's password algorithm.
const Bytes& passwordPadding();
// A password as typed (UTF-8) in PDFDocEncoding, the way MuPDF reads it before it tries the password on a
// revision 2 to 4 file: characters without a code there are left out. Cut to 32 bytes or filled up to 32
// with the padding.
Bytes padPassword(std::string_view utf8Password);

// RC4 is its own inverse. An empty key gives the bytes unchanged.
Bytes rc4Crypt(ByteView bytes, ByteView key);
// AES-128-CBC with PKCS#7 padding; the key and IV must be 16 bytes each, otherwise nothing.
std::optional<Bytes> aes128CBC(ByteView bytes, ByteView key, ByteView iv, bool encrypt);
Bytes md5Digest(ByteView bytes);
std::optional<Bytes> randomBytes(std::size_t count);

}  // namespace objects
