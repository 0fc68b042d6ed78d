// Encrypting what the writer appends: string tokens, streams and whole values, checked by decrypting
// them again and by reading an appended update back with this layer and with qpdf.
#include <gtest/gtest.h>

#include "objects/ByteLiterals.h"
#include "objects/CorpusSupport.h"
#include "objects/Dictionary.h"
#include "objects/EncryptedFixtures.h"
#include "objects/ExternalTools.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/PDFGraph.h"
#include "objects/PdfFixtureBuilder.h"

namespace objects {
namespace {

using testing::b;
using testing::text;

// Without encryption, plain text is written as a literal string, while a parenthesis, a backslash
// or a byte outside ASCII switches the whole string to hex: "a(b" becomes <612862>. That way no
// escapes are ever needed.
TEST(GraphEncryption, UnencryptedFilesKeepTheirStringBytes) {
  PDFGraph graph(testing::formPdf());
  EXPECT_EQ(graph.encryptStream(b("raw \x01 bytes"), 5, 0), b("raw \x01 bytes"));
  struct Case {
    Bytes bytes;
    std::string token;
  };
  const std::vector<Case> cases = {
      {b("Hello"), "(Hello)"},
      {b("a(b"), "<612862>"},
      {Bytes{0xE9}, "<E9>"},
      {Bytes{}, "()"},
      {b("back\\slash"), "<6261636B5C736C617368>"},
      {Bytes{0xFE, 0xFF, 0x00, 0x41}, "<FEFF0041>"},
  };
  for (const auto& c : cases) EXPECT_EQ(graph.encodedString(c.bytes, 5, 0), c.token) << c.token;
}

// Blanks between tokens are made uniform and comments dropped, but string tokens are copied byte
// for byte, so escapes such as \) and \351 survive. Input that cannot be split into tokens, like
// an unterminated string, passes through as it is.
TEST(GraphEncryption, UnencryptedValuesAreNormalisedAroundExactStrings) {
  PDFGraph graph(testing::formPdf());
  struct Case {
    std::string value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  /Tx", "/Tx"},
      {" 12 0 R", "12 0 R"},
      {"[(a) 1 (b)]", "[ (a) 1 (b) ]"},
      {"[]", "[ ]"},
      {"(x) % note", "(x)"},
      {"[ (a)\n% comment\n<41 42> ]", "[ (a) <41 42> ]"},
      {"<< /T (a\\)b\\351) /Kids [3 0 R] /D << /S <414243> /A [(x)] >> >>",
       "<< /T (a\\)b\\351) /Kids [ 3 0 R ] /D << /S <414243> /A [ (x) ] >> >>"},
      {"[ > (a) ]", "[ > (a) ]"},
      {"", ""},
      {"(unterminated", "(unterminated"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(graph.encryptStrings(b(c.value), 5, 0)), c.expected) << c.value;
  EXPECT_EQ(text(graph.encryptArrayStrings(b(" [1 [2] (3)]"), 5, 0)), "[ 1 [ 2 ] (3) ]");
}

// The decrypted bytes of an encrypted hex string token.
Bytes decryptToken(const PDFGraph& graph, const std::string& token, std::int64_t id) {
  const auto bytes = stringBytes(b(token));
  EXPECT_TRUE(bytes) << token;
  // The object number must be the one used for encrypting, since these ciphers mix it into the
  // key. A failed decryption gives empty bytes, which then differ from the text the caller
  // expects.
  return graph.security()->crypt(*bytes, id, 0, false).value_or(Bytes{});
}

// Runs each test once per encryption kind on a freshly parsed graph. The graph is an optional
// because it can be built only after the file has been made; when SetUp() skips, the test body
// does not run, so the tests may dereference it unchecked.
class EncryptedGraph : public ::testing::TestWithParam<testing::EncryptionKind> {
 protected:
  void SetUp() override {
    const auto file = testing::encryptedForm(GetParam());
    if (!file) GTEST_SKIP() << "qpdf not available";
    graph_.emplace(*file);
  }
  std::optional<PDFGraph> graph_;
};

TEST_P(EncryptedGraph, StringTokensAreUpperCaseHexOfTheCiphertext) {
  const PDFGraph& graph = *graph_;
  const std::string five = graph.encodedString(b("Hello"), 7, 0);
  const std::string sixteen = graph.encodedString(Bytes(16, 'x'), 7, 0);
  const std::string empty = graph.encodedString({}, 7, 0);
  const bool aes = GetParam().aes;
  // AES puts a 16-byte initialisation vector first and pads the text to a full block: 5 bytes
  // become 16 + 16 = 32, or 64 hex digits. Sixteen bytes gain a whole block of padding, giving 48
  // bytes and 96 digits. RC4 keeps the length, so 5 bytes are 10 digits. The 2 stands for the
  // angle brackets.
  EXPECT_EQ(five.size(), (aes ? 64u : 10u) + 2);
  EXPECT_EQ(sixteen.size(), (aes ? 96u : 32u) + 2);
  // Only RC4 has a fixed text here, as no input gives no output; for AES the length on the next
  // line is what counts.
  EXPECT_EQ(empty, aes ? empty : "<>");
  EXPECT_EQ(empty.size(), (aes ? 64u : 0u) + 2);
  EXPECT_EQ(five.find_first_of("abcdef"), std::string::npos);
  EXPECT_EQ(decryptToken(graph, five, 7), b("Hello"));
  // The Encrypt dictionary's own object is never encrypted.
  const std::int64_t encryptID = *graph.encryptID();
  // A reader needs the strings of this dictionary to derive the key, so they have to be readable
  // before there is one.
  EXPECT_EQ(graph.encodedString(b("Hello"), encryptID, 0), "(Hello)");
  EXPECT_EQ(graph.encryptStream(b("stream"), encryptID, 0), b("stream"));
  EXPECT_EQ(text(graph.encryptStrings(b("<< /O (x) >>"), encryptID, 0)), "<< /O (x) >>");
}

// Strings at each depth, literal or hex, must be encrypted for the number of the outermost object,
// 7, while numbers, names and references only have their spacing made uniform.
TEST_P(EncryptedGraph, ValuesHaveEveryStringEncryptedAndTheRestKept) {
  const PDFGraph& graph = *graph_;
  const Bytes value = b("<< /T (top) /Kids [3 0 R 4 0 R] /N 5 /D << /S <414243> /A [(in array) /Name [(deep)]] >> >>");
  const Bytes encrypted = graph.encryptStrings(value, 7, 0);
  EXPECT_EQ(dictionaryValue("Kids", encrypted), b("[ 3 0 R 4 0 R ]"));
  EXPECT_EQ(dictionaryValue("N", encrypted), b("5"));
  EXPECT_EQ(decryptToken(graph, text(*dictionaryValue("T", encrypted)), 7), b("top"));
  const Bytes nested = *dictionaryValue("D", encrypted);
  EXPECT_EQ(decryptToken(graph, text(*dictionaryValue("S", nested)), 7), b("ABC"));
  const Bytes array = *dictionaryValue("A", nested);
  // Starts at 1 to step over the "[" of the array.
  const std::int64_t first = skipWhitespaceAndComments(array, 1);
  const auto firstEnd = *valueEnd(array, first);
  EXPECT_EQ(decryptToken(graph, text(Bytes(array.begin() + first, array.begin() + firstEnd)), 7), b("in array"));
  // The string in the innermost array now starts with "<", so it was reached and written as hex
  // too.
  EXPECT_NE(text(array).find("/Name [ <"), std::string::npos);
}

// Forty nested arrays are more than the encrypting walk accepts. It has to throw, because a plain
// string left in an encrypted file would be decrypted by readers and come out as garbage. Without
// encryption nothing can go wrong that way, so the same value passes.
TEST_P(EncryptedGraph, NestingBeyondTheLimitIsRefusedRatherThanWrittenPlain) {
  const std::string deep = std::string(40, '[') + "(secret)" + std::string(40, ']');
  try {
    graph_->encryptStrings(b(deep), 7, 0);
    ADD_FAILURE() << "nesting beyond the limit was encrypted";
  } catch (const OriginalFormSaveError& error) {
    EXPECT_EQ(error.description(), "Could not encrypt a string in object 7.");
  }
  PDFGraph plain(testing::formPdf());
  EXPECT_EQ(text(plain.encryptStrings(b(deep), 7, 0)).find("(secret)") != std::string::npos, true);
}

// Test names may hold only letters, digits and underscores, so "R2 RC4-40" becomes "R2_RC4_40".
INSTANTIATE_TEST_SUITE_P(Kinds, EncryptedGraph, ::testing::ValuesIn(testing::encryptionKinds()), [](const auto& info) {
  std::string name;
  // The cast is needed because std::isalnum is undefined for negative char values.
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// Appends a new object whose string and stream are encrypted for it, then reads both back with this
// layer and with qpdf, which must see the plaintext.
void expectAppendedObjectReadsBack(const Bytes& file, const std::string& password) {
  PDFGraph graph(file);
  // The size is one above the highest number in use, so it is the first free object number.
  const std::int64_t id = graph.size();
  const std::string marker = "Appended marker 42";
  const std::string payload = "BT /Helv 12 Tf 72 700 Td (appended stream) Tj ET";
  // The stream is encrypted before the dictionary is composed, because /Length has to count the
  // encrypted bytes, and AES makes them longer than the payload.
  const Bytes stream = graph.encryptStream(b(payload), id, 0);
  const std::string dictionary = "<< /Marker " + graph.encodedString(b(marker), id, 0) + " /Length " +
                                 std::to_string(stream.size()) + " >>\nstream\n";
  Bytes body = b(dictionary);
  body.insert(body.end(), stream.begin(), stream.end());
  const std::string end = "\nendstream";
  body.insert(body.end(), end.begin(), end.end());
  const Bytes updated = testing::appendUpdate(graph, {{id, body}});

  // The updated bytes are parsed afresh, so the new object is found through the appended table and
  // not through state of the first graph.
  PDFGraph reread(updated);
  EXPECT_EQ(reread.textValue("Marker", id), QString::fromStdString(marker));
  const auto object = reread.object(id);
  ASSERT_TRUE(object && object->stream);
  EXPECT_EQ(text(*object->stream), payload);

  const std::string passwordOption = "--password=" + password;
  const auto shown = testing::qpdfShow(updated, {passwordOption, "--show-object=" + std::to_string(id)});
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->find("/Marker (" + marker + ")"), std::string::npos) << *shown;
  // The stream has no /Filter, so what qpdf prints is the decrypted payload itself.
  const auto data = testing::qpdfShow(updated, {passwordOption, "--show-object=" + std::to_string(id), "--filtered-stream-data"});
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, payload);
}

// Rewrites up to `limit` members of object streams as regular objects of an update, their strings
// re-encoded, and checks that qpdf shows each object exactly as before.
void expectRewrittenMembersReadTheSame(const Bytes& file, const std::string& password, int limit) {
  PDFGraph graph(file);
  std::vector<std::pair<std::int64_t, Bytes>> rewritten;
  for (const auto& [id, entry] : graph.entries()) {
    // Strings in an object stream are not encrypted one by one, since the stream as a whole is.
    // Moved out into a regular object they must be, which is what this check exercises.
    if (!std::holds_alternative<XRefEntry::Compressed>(entry.kind)) continue;
    const auto object = graph.object(id);
    if (!object || !object->dictionary || object->stream) continue;
    // The search starts at 2 to pass the opening "<<". A nested dictionary also matches, so some
    // objects without strings are let through, which does no harm.
    if (latin1View(*object->dictionary).find_first_of("(<", 2) == std::string_view::npos) continue;  // no strings
    rewritten.emplace_back(id, graph.encryptStrings(*object->dictionary, id, 0));
    if (static_cast<int>(rewritten.size()) == limit) break;
  }
  const Bytes updated = testing::appendUpdate(graph, rewritten);
  const std::string passwordOption = "--password=" + password;
  for (const auto& [id, bytes] : rewritten) {
    // Both texts come from qpdf, so its own formatting cancels out and a difference can only come
    // from the rewritten object.
    const auto before = testing::qpdfShow(file, {passwordOption, "--show-object=" + std::to_string(id)});
    const auto after = testing::qpdfShow(updated, {passwordOption, "--show-object=" + std::to_string(id)});
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before) << "object " << id;
  }
}

TEST_P(EncryptedGraph, AppendedObjectsReadBackInQpdf) {
  expectAppendedObjectReadsBack(core::Bytes(graph_->data().begin(), graph_->data().end()), "");
  // The fixture's default file is made without asking for object streams, so a second one is made
  // to have compressed members to rewrite.
  const auto withObjectStreams = testing::encryptedForm(GetParam(), true);
  ASSERT_TRUE(withObjectStreams);
  expectRewrittenMembersReadTheSame(*withObjectStreams, "", 10);
}

TEST(GraphEncryption, CorpusFilesReadWhatIsAppendedToThem) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not available";
  for (const auto& file : testing::corpusFiles()) {
    if (file.damaged) continue;
    const Bytes bytes = testsupport::readBytes(file.path);
    std::optional<PDFGraph> graph;
    try {
      graph.emplace(bytes);
    } catch (const OriginalFormSaveError&) {
      // The graph is built from the bytes alone, without a password, so a file it refuses cannot
      // be extended here.
      continue;  // refused files are covered by the graph's corpus test
    }
    SCOPED_TRACE(file.name);
    // The password is for qpdf only. An ASSERT that fails inside the helper returns from the
    // helper, not from this loop, so the remaining files are still checked.
    expectAppendedObjectReadsBack(bytes, file.userPassword);
    expectRewrittenMembersReadTheSame(bytes, file.userPassword, 5);
  }
}

}  // namespace
}  // namespace objects
