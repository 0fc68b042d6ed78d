/*
 * Builds small PDF files in memory, opens them with PDFGraph and checks the trailer facts,
 * objects, decoded streams, text values, field lookups and page order it reports. Most tests add
 * objects to a PdfFixtureBuilder, then write a cross-reference section, pass its result to
 * startxref and hand the bytes to a graph, in that order. A damaged object is expected to come
 * back empty or without its stream while the graph stays usable, but encryption that cannot be set
 * up makes the constructor throw. Tests that need encrypted files are skipped when qpdf is not
 * available.
 */
#include <gtest/gtest.h>

#include "objects/ByteLiterals.h"
#include "objects/EncryptedFixtures.h"
#include "objects/ExternalTools.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/PDFGraph.h"
#include "objects/PdfFixtureBuilder.h"
#include "platform/core/Zlib.h"

namespace objects {
namespace {

using testing::b;
using testing::PdfFixtureBuilder;

// Only the constructor runs here, so a message means the file was refused before any object was
// asked for, and nullopt means it opened. Another exception type is not caught and fails the
// calling test.
std::optional<std::string> initError(const Bytes& file) {
  try {
    PDFGraph graph(file);
  } catch (const OriginalFormSaveError& error) {
    return error.description();
  }
  return std::nullopt;
}

TEST(PDFGraph, UnencryptedFileFacts) {
  PDFGraph graph(testing::formPdf());
  EXPECT_EQ(graph.root(), 1);
  // /Size is one more than the highest object number, hence 6 beside a maxID of 5.
  EXPECT_EQ(graph.size(), 6);
  EXPECT_EQ(graph.maxID(), 5);
  EXPECT_FALSE(graph.security());
  EXPECT_FALSE(graph.usesXRefStream());
  EXPECT_FALSE(graph.encryptID());
  EXPECT_FALSE(graph.infoID());
  EXPECT_TRUE(graph.idToken());
  const auto content = graph.object(4);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->id, 4);
  EXPECT_EQ(content->generation, 0);
  EXPECT_EQ(content->stream, b(testing::kFormPageContent));
  // The flag is false for an object stored directly in the file, even without encryption; the
  // object stream tests below expect true for members.
  EXPECT_FALSE(content->plaintextStrings);
  EXPECT_EQ(graph.textValue("V", 5), QString("value"));
  // A missing key and a missing object both give nullopt, so a caller cannot tell them apart from
  // the result.
  EXPECT_EQ(graph.textValue("Missing", 5), std::nullopt);
  EXPECT_EQ(graph.textValue("V", 99), std::nullopt);
  EXPECT_EQ(graph.fieldObjects("Name"), std::vector<std::int64_t>{5});
  EXPECT_EQ(graph.object(99), std::nullopt);
  std::vector<std::int64_t> pages;
  // The walk starts at the page tree node 2 and appends the leaves it finds to the vector.
  graph.collectPageIDs(2, pages);
  EXPECT_EQ(pages, std::vector<std::int64_t>{3});
}

// A graph given the cross-reference another graph of the same bytes read holds the same facts and objects,
// and an encrypted file's key is still worked out from the password.
TEST(PDFGraph, GraphsOfTheSameBytesShareOneReadingOfTheCrossReference) {
  std::vector<std::pair<std::string, std::optional<Bytes>>> files = {{"classic", testing::formPdf()}};
  // These files use object streams, so the shared cross-reference has compressed entries to carry
  // over as well as plain offsets.
  for (const auto& kind : testing::encryptionKinds()) files.emplace_back(kind.name, testing::encryptedForm(kind, true));
  for (const auto& [name, file] : files) {
    // The skip ends the whole test, but the classic file comes first in the list and has been
    // checked by then.
    if (!file) GTEST_SKIP() << "qpdf not available";
    SCOPED_TRACE(name);
    // Both graphs use the same buffer, which stays in the files vector for longer than either of
    // them lives.
    PDFGraph first(PDFGraph::Borrowed{}, *file);
    PDFGraph shared(PDFGraph::Borrowed{}, *file, first.sections());
    EXPECT_EQ(shared.sections(), first.sections());
    EXPECT_EQ(shared.root(), first.root());
    EXPECT_EQ(shared.size(), first.size());
    EXPECT_EQ(shared.startxref(), first.startxref());
    EXPECT_EQ(shared.usesXRefStream(), first.usesXRefStream());
    EXPECT_EQ(shared.entries().items(), first.entries().items());
    // This has to be an ASSERT: the key comparison below dereferences both values after testing
    // only the first.
    ASSERT_EQ(shared.security().has_value(), first.security().has_value());
    if (first.security()) {
      EXPECT_EQ(shared.security()->fileKey(), first.security()->fileKey());
    }
    const auto widget = first.fieldObjects("Name");
    ASSERT_EQ(widget.size(), 1u);
    EXPECT_EQ(shared.fieldObjects("Name"), widget);
    EXPECT_EQ(shared.textValue("DA", widget.front()), first.textValue("DA", widget.front()));
    EXPECT_EQ(shared.object(widget.front())->dictionary, first.object(widget.front())->dictionary);
  }
}

TEST(PDFGraph, GenerationComesFromTheEntry) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>", 3);
  // /Root refers to generation 0 while object 1 was written with 3. The lookup takes a number
  // alone and still reports 3.
  pdf.startxref(pdf.classicSection("/Size 2 /Root 1 0 R"));
  EXPECT_EQ(PDFGraph(pdf.bytes()).object(1)->generation, 3);
}

TEST(PDFGraph, StreamsThatDoNotDecode) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  pdf.streamObject(2, "/Filter /FlateDecode", "not deflate data");
  pdf.streamObject(3, "/Filter /LZWDecode", "kept as stored");
  pdf.object(4, "<< /Length 4 0 R >>\nstream\nabc\nendstream");  // a /Length that leads to itself
  // Objects 5 and 6 each name the other as their /Length, so resolving either one returns to
  // itself after two steps and would recurse without end if unguarded.
  pdf.object(5, "<< /Length 6 0 R >>\nstream\nabc\nendstream");
  pdf.object(6, "<< /Length 5 0 R >>\nstream\nabc\nendstream");
  pdf.startxref(pdf.classicSection("/Size 7 /Root 1 0 R"));
  PDFGraph graph(pdf.bytes());
  const auto broken = graph.object(2);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->stream);
  // A filter that is not decoded yields the stored bytes, while Flate data that fails to decode
  // yields no stream. A stream that is present is therefore not proof that it was decoded.
  EXPECT_EQ(graph.object(3)->stream, b("kept as stored"));
  for (std::int64_t id : {4, 5, 6}) {
    const auto looped = graph.object(id);
    ASSERT_TRUE(looped) << id;
    // Only the stream is lost when its length cannot be resolved; the object itself is still
    // returned.
    EXPECT_FALSE(looped->stream) << id;
  }
}

TEST(PDFGraph, EncryptionSetUpErrors) {
  // The one-byte /O and /U are far too short, yet the last case gets the revision message, because
  // the revision is checked before those lengths.
  const std::string encrypt = "<< /Filter /Standard /R 6 /O <00> /U <00> >>";
  struct Case {
    std::string name;
    // Each file is built when the loop reaches its case. The lambdas capture encrypt and
    // withEncrypt by reference, and both outlive the list.
    std::function<Bytes()> file;
    std::string message;
  };
  const auto withEncrypt = [&](const std::string& body, const std::string& trailer) {
    PdfFixtureBuilder pdf;
    pdf.object(1, "<< /Type /Catalog >>");
    pdf.object(9, body);
    pdf.startxref(pdf.classicSection("/Size 10 /Root 1 0 R /Encrypt 9 0 R " + trailer));
    return pdf.bytes();
  };
  const std::vector<Case> cases = {
      {"an Encrypt entry in an object stream",
       [&] {
         PdfFixtureBuilder pdf;
         pdf.object(1, "<< /Type /Catalog >>");
         // Object streams are themselves encrypted in an encrypted file, so the dictionary needed
         // to work out the key cannot be stored inside one.
         pdf.objectStream(2, {{9, encrypt}});
         pdf.startxref(pdf.streamSection(3, "/Size 10 /Root 1 0 R /Encrypt 9 0 R /ID [<01><01>]"));
         return pdf.bytes();
       },
       "Encryption dictionary is not a regular object."},
      {"an Encrypt entry that is missing",
       [&] {
         PdfFixtureBuilder pdf;
         pdf.object(1, "<< /Type /Catalog >>");
         pdf.startxref(pdf.classicSection("/Size 10 /Root 1 0 R /Encrypt 9 0 R /ID [<01><01>]"));
         return pdf.bytes();
       },
       "Encryption dictionary is not a regular object."},
      {"an Encrypt object that is no dictionary", [&] { return withEncrypt("42", "/ID [<01><01>]"); },
       "Encryption dictionary could not be read."},
      {"no /ID", [&] { return withEncrypt(encrypt, ""); }, "Encrypted file has no file identifier."},
      {"an empty first /ID string", [&] { return withEncrypt(encrypt, "/ID [<> <01>]"); },
       "Encrypted file has no file identifier."},
      {"the handler's own refusal passes through", [&] { return withEncrypt(encrypt, "/ID [(x) (x)]"); },
       "Encryption revision 6 is not implemented."},
  };
  // The same revision 6 dictionary gives the identifier message without a usable /ID and the
  // revision message with one, so the identifier is checked before the handler sees the
  // dictionary. A one-byte identifier is enough to get past that check.
  for (const auto& c : cases) EXPECT_EQ(initError(c.file()), c.message) << c.name;
}

// Members 7 to 10 cover a dictionary, a bare number, and streams with and without /Length.
// headerNumbers replaces the pairs of object number and offset at the head of the object stream;
// nullopt leaves them to the builder.
Bytes objectStreamFile(std::optional<std::string> headerNumbers = std::nullopt) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  pdf.objectStream(2, {{7, "<< /T (Member) /Kids [8 0 R] >>"},
                       {8, "42"},
                       {9, "<< /Length 3 >> stream\nabcdef"},
                       {10, "<< >>\nstream\nrest of the member"}},
                   headerNumbers);
  pdf.startxref(pdf.streamSection(3, "/Size 11 /Root 1 0 R"));
  return pdf.bytes();
}

TEST(PDFGraph, ObjectStreamMembers) {
  PDFGraph graph(objectStreamFile());
  EXPECT_TRUE(graph.usesXRefStream());
  const auto member = graph.object(7);
  ASSERT_TRUE(member);
  EXPECT_EQ(member->generation, 0);
  EXPECT_TRUE(member->plaintextStrings);
  EXPECT_EQ(member->dictionary, b("<< /T (Member) /Kids [8 0 R] >>"));
  EXPECT_EQ(graph.object(8)->literal, "42");
  // /Length 3 cuts the data "abcdef" down to "abc", even with no endstream keyword in the member.
  EXPECT_EQ(graph.object(9)->stream, b("abc"));
  // With neither /Length nor endstream the data runs to the end of the member, which takes in the
  // newline written after the body.
  EXPECT_EQ(graph.object(10)->stream, b("rest of the member\n"));
  EXPECT_EQ(graph.fieldObjects("Member"), std::vector<std::int64_t>{7});
}

TEST(PDFGraph, ObjectStreamHeadersThatDoNotAddUp) {
  // Fewer than 2 x /N numbers: every member is unavailable.
  PDFGraph shortHeader(objectStreamFile("7 0 8 33 9 36"));
  // Four members need 8 numbers and the header has 6. Members 7 and 8 are refused as well,
  // although their own pairs are complete.
  for (std::int64_t id : {7, 8, 9, 10}) EXPECT_EQ(shortHeader.object(id), std::nullopt) << id;
  // Offsets that run backwards or overflow.
  PDFGraph backwards(objectStreamFile("7 30 8 10 9 40 10 9223372036854775807"));
  // Member 7 claims to start at 30 but the next one starts at 10, which would give it a negative
  // length. The offset of member 10 is the largest signed 64-bit value, so adding a base position
  // to it would overflow.
  EXPECT_EQ(backwards.object(7), std::nullopt);
  EXPECT_EQ(backwards.object(10), std::nullopt);
}

TEST(PDFGraph, ObjectStreamsThatLeadBackToThemselves) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  pdf.compressedEntry(2, 2, 0);  // the object stream is its own member
  pdf.compressedEntry(4, 5, 0);  // two object streams inside each other
  pdf.compressedEntry(5, 4, 0);
  // Object 6 is in no loop itself, but its container is object 2, which can never be read.
  pdf.compressedEntry(6, 2, 0);
  pdf.startxref(pdf.streamSection(3, "/Size 7 /Root 1 0 R"));
  PDFGraph graph(pdf.bytes());
  // A container has to be fetched before its member, so without a guard these lookups would
  // recurse until the stack ran out.
  for (std::int64_t id : {2, 4, 5, 6}) EXPECT_EQ(graph.object(id), std::nullopt) << id;
}

TEST(PDFGraph, FieldObjectsCompareDecodedNames) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  // The doubled backslash leaves \351 for the PDF parser: octal for byte 0xE9, which is é in
  // PDFDocEncoding. Object 3 spells the same name in UTF-16BE after the FEFF mark.
  pdf.object(2, "<< /T (Caf\\351) >>");
  pdf.object(3, "<< /T <FEFF00430061006600E9> >>");
  pdf.object(4, "<< /T <FEFF0043006100660065 0301> >>");  // e and a combining acute accent
  // Only the object's own /T counts, so this one answers to "Other" and not to the name in its
  // nested /Parent.
  pdf.object(5, "<< /Parent << /T (Caf\\351) >> /T (Other) >>");
  // Neither a /T that is a name nor a string outside a dictionary may match.
  pdf.object(6, "<< /T /NotAString >>");
  pdf.object(7, "(Caf\\351)");
  pdf.startxref(pdf.classicSection("/Size 8 /Root 1 0 R"));
  PDFGraph graph(pdf.bytes());
  EXPECT_EQ(graph.fieldObjects(QString::fromUtf8("Café")), (std::vector<std::int64_t>{2, 3, 4}));
  // Searching with e plus a combining accent finds the same three objects as searching with the
  // single character é, so both sides must be normalized before they are compared.
  EXPECT_EQ(graph.fieldObjects(QString::fromUtf8("Cafe\u0301")), (std::vector<std::int64_t>{2, 3, 4}));
  EXPECT_EQ(graph.fieldObjects("Other"), std::vector<std::int64_t>{5});
  EXPECT_EQ(graph.fieldObjects("Nobody"), std::vector<std::int64_t>{});
}

TEST(PDFGraph, CollectPageIDsInDocumentOrder) {
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R 7 0 R 8 0 R 3 0 R] >>");
  pdf.object(3, "<< /Type /Page >>");
  pdf.object(4, "<< /Type /Page /Kids [5 0 R] >>");  // a page even with /Kids
  pdf.object(5, "<< /Type /Page >>");
  pdf.object(6, "<< /MediaBox [0 0 1 1] >>");        // no /Type, no /Kids
  pdf.object(7, "<< /Type /Pages /Kids [] /MediaBox [0 0 1 1] >>");  // a node with /Kids is no leaf
  pdf.object(8, "<< /Type /Pages /Kids [2 0 R 9 0 R] >>");           // back to an ancestor
  pdf.object(9, "<< /Type /Page >>");
  pdf.startxref(pdf.classicSection("/Size 10 /Root 1 0 R"));
  PDFGraph graph(pdf.bytes());
  std::vector<std::int64_t> pages;
  graph.collectPageIDs(2, pages);
  // Object 5 is absent because its parent 4 is already a leaf, and 6 counts as a page because it
  // has no /Kids. Node 7 adds nothing; under 8, the link back to 2 is ignored and 9 is still
  // found. The second mention of 3 adds no second entry.
  EXPECT_EQ(pages, (std::vector<std::int64_t>{3, 4, 6, 9}));
}

TEST(PDFGraph, CollectPageIDsStopsAtDepth32) {
  // With depth 31 the nodes are 10 to 40 and page 41 lies 31 steps below the start, so it is
  // found. With 32 the page is object 42, one step deeper, and is left out.
  for (int depth : {31, 32}) {
    PdfFixtureBuilder pdf;
    pdf.object(1, "<< /Type /Catalog >>");
    for (int k = 0; k < depth; ++k) pdf.object(10 + k, "<< /Type /Pages /Kids [" + std::to_string(11 + k) + " 0 R] >>");
    pdf.object(10 + depth, "<< /Type /Page >>");
    pdf.startxref(pdf.classicSection("/Size " + std::to_string(11 + depth) + " /Root 1 0 R"));
    PDFGraph graph(pdf.bytes());
    std::vector<std::int64_t> pages;
    graph.collectPageIDs(10, pages);
    EXPECT_EQ(pages.size(), depth < 32 ? 1u : 0u) << depth;
  }
}

TEST(PDFGraph, CollectPageIDsDoesNotMultiplyAcrossRepeatedKids) {
  // Every node names the next one 40 times: without remembering visited nodes this is 40^31 walks.
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  // Nodes 10 to 40 put page 41 at the deepest level the walk still reaches, so an empty result
  // would be as wrong as a repeated one.
  for (int k = 0; k < 31; ++k) {
    std::string kids;
    for (int r = 0; r < 40; ++r) kids += std::to_string(11 + k) + " 0 R ";
    pdf.object(10 + k, "<< /Type /Pages /Kids [" + kids + "] >>");
  }
  pdf.object(41, "<< /Type /Page >>");
  pdf.startxref(pdf.classicSection("/Size 42 /Root 1 0 R"));
  PDFGraph graph(pdf.bytes());
  std::vector<std::int64_t> pages;
  graph.collectPageIDs(10, pages);
  EXPECT_EQ(pages, std::vector<std::int64_t>{41});
}

TEST(PDFGraph, EntriesSharingOneLargeStreamDoNotMultiplyWhatIsHeld) {
  // One stream of 5 MB decoded, named by 200 entries, under a budget of 50 MB.
  PdfFixtureBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  // Zeros pack into very few bytes, so the file stays small while every decode of the stream
  // produces 5 MB.
  const auto packed = *core::deflate(Bytes(5'000'000, 0), 1 << 26);
  const std::int64_t offset = pdf.streamObject(2, "/Filter /FlateDecode", std::string(packed.begin(), packed.end()));
  // Entries 10 to 209 all point at the bytes of object 2. The lookup goes by the entry's offset,
  // so each number can yield its own copy of the stream.
  for (std::int64_t id = 10; id < 210; ++id) pdf.uncompressedEntry(id, offset);
  pdf.startxref(pdf.streamSection(3, "/Size 210 /Root 1 0 R"));
  PDFGraph graph(pdf.bytes(), 50'000'000);
  // No object has this name, so the search has to go through all the entries before it can answer.
  EXPECT_EQ(graph.fieldObjects("none"), std::vector<std::int64_t>{});
  int withStream = 0;
  for (std::int64_t id = 10; id < 210; ++id) {
    const auto object = graph.object(id);
    if (object && object->stream) ++withStream;
  }
  // 50 MB holds ten decoded streams of 5 MB, and the range allows one either way. With no budget
  // all 200 would be held, about 1 GB.
  EXPECT_GE(withStream, 9);
  EXPECT_LE(withStream, 11);
}

TEST(PDFGraph, EncryptedObjectsDecryptWhileObjectStreamMembersAreAlreadyPlain) {
  for (const auto& kind : testing::encryptionKinds()) {
    const auto file = testing::encryptedForm(kind, /*objectStreams=*/true);
    if (!file) GTEST_SKIP() << "qpdf not available";
    PDFGraph graph(*file);
    SCOPED_TRACE(kind.name);
    const auto widget = graph.fieldObjects("Name");
    ASSERT_EQ(widget.size(), 1u);
    const auto object = graph.object(widget.front());
    // An object stream is decrypted as a whole, so the strings of its members are plain already.
    // Decrypting them again would garble the /DA value checked below.
    EXPECT_TRUE(object->plaintextStrings);
    EXPECT_EQ(object->generation, 0);
    EXPECT_EQ(graph.textValue("DA", widget.front()), QString("/Helv 12 Tf 0 g"));
    // The Encrypt dictionary is fetched as stored.
    const auto encrypt = graph.object(*graph.encryptID());
    ASSERT_TRUE(encrypt && encrypt->dictionary);
    EXPECT_NE(latin1View(*encrypt->dictionary).find("/Standard"), std::string_view::npos);
  }
}

TEST(PDFGraph, AesStreamsThatCannotBeDecryptedMakeTheirObjectUnavailable) {
  // Position 3 has to hold an AES kind, so check this index whenever the order of encryptionKinds
  // changes.
  const auto file = testing::encryptedForm(testing::encryptionKinds()[3]);
  if (!file) GTEST_SKIP() << "qpdf not available";
  PDFGraph graph(*file);
  // Numbers above maxID make the update add objects instead of replacing ones the form needs.
  const std::int64_t first = graph.maxID() + 1;
  std::vector<std::pair<std::int64_t, Bytes>> objects;
  // AES-CBC data is a 16-byte initialization vector followed by whole 16-byte blocks. A length of
  // 16 leaves no block after the vector, 31 is one byte short of a block, and 40 ends halfway
  // through one.
  for (std::size_t length : {16, 31, 40}) {
    const std::string body = "<< /Length " + std::to_string(length) + " >>\nstream\n" + std::string(length, 'x') + "\nendstream";
    objects.emplace_back(first + static_cast<std::int64_t>(objects.size()), b(body));
  }
  PDFGraph updated(testing::appendUpdate(graph, objects));
  // The whole object is withheld here, unlike the failed Flate stream above, which leaves its
  // object readable.
  for (const auto& [id, body] : objects) EXPECT_EQ(updated.object(id), std::nullopt) << id;
  // The failure stays with the damaged objects: the original page content in the same file still
  // decrypts.
  EXPECT_TRUE(updated.object(testing::findFormObjects(updated).content)->stream);
}

}  // namespace
}  // namespace objects
