/*
 * Checks a PDF that carries a template file and a form payload along with its visible pages. write
 * takes the encoded form, the template and the visible PDF and returns one file; read splits such
 * a file again, and a file without a valid package comes back whole with neither part. Besides the
 * objects that write appends, read accepts an inline object with hex strings and a legacy tail
 * behind a marker, which the helpers here assemble by hand. Many cases damage one detail of such a
 * file and expect the plain result instead of an error.
 */
#include <gtest/gtest.h>

#include <array>

#include "document/FallbackPackage.h"
#include "document/PackageScanner.h"
#include "document/WriterFixtures.h"
#include "document/UpdateFormat.h"
#include "forms/FormPayloadJson.h"
#include "platform/core/Zlib.h"

namespace document::PDFWriting::FendryPackage {
namespace {

using core::bytesOf;
using forms::PDFWriting::FendryPackage::encodeFormPayload;

// The names and values mix Polish, Greek and Czech letters, so a step that loses text outside
// ASCII breaks the equality checks. Each other field set here takes part in that comparison too,
// draws with an explicitly empty list.
FormPayload samplePayload() {
  FormPayload payload;
  payload.values = {{QStringLiteral("Imię"), QStringLiteral("Zażółć gęślą jaźń")},
                    {QStringLiteral("Όνομα"), QStringLiteral("Αλέξανδρος")},
                    {QStringLiteral("Příjmení"), QStringLiteral("Dvořák")}};
  payload.fontName = "Helvetica";
  payload.fontSize = 11;
  payload.red = 0.25;
  payload.usesDocumentFonts = true;
  payload.draws = std::vector<FormPayload::Draw>{};
  return payload;
}

// The optional is dereferenced unchecked, so the sample must stay encodable. The result serves as
// the form argument of write and as the JSON part of the hand-made files.
Bytes json() {
  return *encodeFormPayload(samplePayload());
}

// A one-page file whose table lists objects 0 to 3.
Bytes visiblePdf() {
  // Because the table ends at object 3, a package built on this file numbers its template 4, its
  // form 5 and the package object 6. The exact strings expected below depend on that.
  return testing::classicFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
}

std::string text(ByteView bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(FallbackPackage, APlainPdfComesBackWhole) {
  const Bytes pdf = visiblePdf();
  const ReadResult result = read(pdf);
  EXPECT_EQ(result.visible, pdf);
  EXPECT_FALSE(result.payload);
  EXPECT_FALSE(result.templateBytes);
}

TEST(FallbackPackage, WritesTheLayoutAroundTheVisibleTable) {
  // These 28 bytes are below the smallest size that pack compresses, so the template is stored as
  // it is, and /Length and the /Size in /Params are both 28.
  const Bytes templateBytes = bytesOf("%PDF-1.7 the user's own file");
  const auto package = write(json(), templateBytes, visiblePdf());
  ASSERT_TRUE(package);
  const std::string out = text(*package);
  EXPECT_NE(out.find("4 0 obj\n<< /Type /EmbeddedFile /Subtype /RAVAvidirTemplate /Length 28 /Params << /Size 28 >> >>"
                     "\nstream\n%PDF-1.7 the user's own file\nendstream\nendobj\n"),
            std::string::npos);
  EXPECT_NE(out.find("6 0 obj\n<< /Type /RAVAvidirPackage /Version 3 /Template 4 0 R /Form 5 0 R >>\nendobj\n"),
            std::string::npos);
  // Seven rows: object 0, the three visible objects and the three added ones, all in a single
  // subsection that starts at 0.
  EXPECT_NE(out.find("xref\n0 7\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(out.find("trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n"), std::string::npos);
  // The visible bytes before its table are kept as they stood.
  const Bytes visible = visiblePdf();
  const auto table = ClassicPDF::readXRefTable(visible);
  EXPECT_TRUE(std::equal(visible.begin(), visible.begin() + table->offset, package->begin()));

  const ReadResult result = read(*package);
  // In this shape the package is itself an ordinary PDF, so the visible part is the whole file.
  // Only the legacy shape is cut.
  EXPECT_EQ(result.visible, *package);
  EXPECT_EQ(result.templateBytes, templateBytes);
  EXPECT_EQ(result.payload, samplePayload());
}

TEST(FallbackPackage, MissingObjectsGetFreeRowsAndTheInfoIsKept) {
  // Object 4 is never listed: the visible table has two subsections.
  std::string pdf = text(visiblePdf());
  const std::size_t xref = pdf.rfind("xref\n");
  const std::string head = pdf.substr(0, xref);
  const std::string info = "5 0 obj\n<< /Title (T) >>\nendobj\n";
  // The info object goes where the old table began, so its offset is the length of head. The new
  // table follows it, at head plus info.
  const std::size_t infoOffset = head.size();
  const auto entries = ClassicPDF::readXRefTable(visiblePdf())->entries;
  std::string table = "xref\n0 4\n";
  // Rows of a subsection carry no number; their position gives it. The loop must therefore visit
  // the entries in rising order, 0 to 3.
  for (const auto& [number, entry] : entries) table += document::classicRow(entry.offset, entry.generation, entry.inUse);
  table += "5 1\n" + document::classicRow(static_cast<std::int64_t>(infoOffset), 0, true);
  const std::string file = head + info + table + "trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\nstartxref\n" +
                           std::to_string(head.size() + info.size()) + "\n%%EOF\n";
  const auto package = write(json(), bytesOf("t"), bytesOf(file));
  ASSERT_TRUE(package);
  const std::string out = text(*package);
  // The visible /Size is 6, so the new objects become 6, 7 and 8 and the table needs nine rows,
  // although object 4 does not exist.
  EXPECT_NE(out.find("xref\n0 9\n"), std::string::npos);
  // Object 0 has the same free row, so the text alone would prove little. Followed directly by the
  // row of object 5, it can only be the one that fills the gap at 4.
  EXPECT_NE(out.find("0000000000 65535 f \n" + document::classicRow(static_cast<std::int64_t>(infoOffset), 0, true)),
            std::string::npos);
  EXPECT_NE(out.find("<< /Size 9 /Root 1 0 R /Info 5 0 R >>"), std::string::npos);
}

TEST(FallbackPackage, RefusesVisibleFilesItCannotExtend) {
  const std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
  std::string noRoot = text(visiblePdf());
  // "/Roof" is as long as "/Root", so no offset moves and the missing key is the only reason to
  // refuse. rfind is used because the trailer stands after the objects.
  noRoot.replace(noRoot.rfind("/Root"), 5, "/Roof");
  std::string noPages = text(testing::classicFile({"<< /Type /Catalog >>"}));
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"a cross-reference stream", testing::xrefStreamFile(bodies)},
      {"no /Root", bytesOf(noRoot)},
      {"encrypted", testing::classicFile(bodies, "/Encrypt 9 0 R")},
      {"no page", bytesOf(noPages)},
      {"no startxref", bytesOf("%PDF-1.4\n")},
  };
  // write signals refusal by an empty result. The form and template are acceptable in each case,
  // so only the visible file can cause it.
  for (const auto& [name, visible] : cases) EXPECT_FALSE(write(json(), bytesOf("t"), visible)) << name;
}

TEST(FallbackPackage, EveryObjectOfAnUpdatedVisibleFileStaysReachable) {
  // An update that rewrites the page: the newest table lists only object 3.
  const Bytes base = visiblePdf();
  std::string file = text(base);
  // The offset of the base file's table becomes /Prev in the update's trailer, which chains the
  // two tables together.
  const std::int64_t prev = *ClassicPDF::startXRef(base);
  const std::size_t pageOffset = file.size();
  file += "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>\nendobj\n";
  const std::size_t xref = file.size();
  file += "xref\n3 1\n" + document::classicRow(static_cast<std::int64_t>(pageOffset), 0, true) +
          "trailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(prev) + " >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  const auto package = write(json(), bytesOf("t"), bytesOf(file));
  ASSERT_TRUE(package);
  const auto table = ClassicPDF::readXRefTable(*package);
  ASSERT_TRUE(table);
  // Objects 1 and 2 are listed only in the base table, 3 in the update and 4 to 6 come from the
  // package. Carrying over just the newest table's rows would lose the catalog and the page tree.
  for (std::int64_t number = 1; number <= 6; ++number) EXPECT_TRUE(table->entries.at(number).inUse) << number;
  // Both tables list object 3, and the newer offset has to win, or the page would fall back to its
  // 200-point size.
  EXPECT_EQ(table->entries.at(3).offset, static_cast<std::int64_t>(pageOffset));
}

TEST(FallbackPackage, PacksOnlyWhenDeflateSavesMoreThan48Bytes) {
  // The sizes sit around the floor of 33 bytes and go up to one that surely shrinks. Noise and
  // half-regular data are added below to reach the cases in between.
  std::vector<Bytes> contents = {Bytes(32, 'a'), Bytes(33, 'a'), Bytes(60, 'a'), Bytes(100, 'a'), Bytes(5000, 'a')};
  std::uint32_t state = 7;
  Bytes noise(2000);
  // A fixed seed makes the noise the same on every run. The state wraps around at 32 bits, and its
  // top byte is taken because the low bits of such a generator repeat quickly.
  for (auto& byte : noise) byte = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
  contents.push_back(noise);
  for (std::size_t n = 33; n < 200; n += 7) {
    Bytes mixed(n);
    // The index stays below 12, short of the literal's terminator, since its accented letters take
    // two bytes each. The XOR value changes every 40 bytes, so longer inputs are not a plain
    // repetition.
    for (std::size_t i = 0; i < n; ++i) mixed[i] = static_cast<std::uint8_t>("Zażółć gęślą"[i % 12] ^ (i / 40));
    contents.push_back(mixed);
  }
  for (const Bytes& content : contents) {
    const Packed packed = pack(content);
    const auto deflated = ClassicPDF::deflate(content);
    // The saving must exceed 48 bytes: 100 bytes are packed when they deflate to 51, as 51 + 48 =
    // 99, but not when they deflate to 52.
    const bool expected = content.size() >= 33 && deflated && deflated->size() + 48 < content.size();
    EXPECT_EQ(packed.flate, expected) << content.size();
    EXPECT_EQ(packed.cmf.has_value(), packed.flate);
    if (!packed.flate) {
      EXPECT_EQ(packed.stream, content);
    } else {
      // The packed stream leaves out zlib's wrapper, a two-byte header and a four-byte checksum,
      // hence the difference of six.
      EXPECT_EQ(packed.stream.size() + 6, deflated->size());
    }
  }
  // Two fixed outcomes that do not rely on the rule computed in the loop: 32 bytes stay stored
  // however well they would compress, and a long run of one letter is packed.
  EXPECT_FALSE(pack(Bytes(32, 'a')).flate);
  EXPECT_TRUE(pack(Bytes(5000, 'a')).flate);
}

TEST(FallbackPackage, ReadsBackStoredAndPackedParts) {
  const Bytes large(100'000, 'q');
  const Bytes longJson = *encodeFormPayload([] {
    FormPayload payload = samplePayload();
    for (int i = 0; i < 200; ++i) payload.values[QStringLiteral("Pole %1").arg(i)] = QStringLiteral("Wartość");
    return payload;
  }());
  for (const Bytes& templateBytes : {bytesOf("short"), large}) {
    for (const Bytes& form : {json(), longJson}) {
      const auto package = write(form, templateBytes, visiblePdf());
      ASSERT_TRUE(package);
      const ReadResult result = read(*package);
      EXPECT_EQ(result.templateBytes, templateBytes);
      ASSERT_TRUE(result.payload);
      // Encoding the decoded payload again must give the very same bytes, so the comparison covers
      // the 200 extra fields without listing them.
      EXPECT_EQ(*encodeFormPayload(*result.payload), form);
    }
  }
}

TEST(FallbackPackage, AFormThatDoesNotDecodeStillGivesTheTemplate) {
  // The form is valid JSON but not a complete payload. It costs only the form: the template must
  // still be recovered.
  const auto package = write(bytesOf("{\"values\":{}}"), bytesOf("template"), visiblePdf());
  ASSERT_TRUE(package);
  const ReadResult result = read(*package);
  EXPECT_EQ(result.templateBytes, bytesOf("template"));
  EXPECT_FALSE(result.payload);
}

std::string hex(ByteView bytes) {
  std::string out;
  for (const auto byte : bytes) core::appendHex(out, byte, 2);
  return out;
}

TEST(FallbackPackage, ReadsTheInlineShape) {
  const Bytes form = json();
  const Bytes templateBytes(3000, 'T');
  // The first byte of an inline part is its mode: 1 for raw deflate data without a zlib wrapper, 0
  // for bytes stored as they are.
  Bytes packedTemplate{1};
  const auto deflated = core::deflate(templateBytes, 10000, core::InflateForm::raw);
  packedTemplate.insert(packedTemplate.end(), deflated->begin(), deflated->end());
  Bytes storedForm{0};
  storedForm.insert(storedForm.end(), form.begin(), form.end());
  // Both lengths give the size after unpacking, 3000 for the template, and not the number of hex
  // digits or packed bytes.
  const std::string object = "7 0 obj\n<< /Type /RAVAvidirPackage /TemplateLength 3000 /Template\n<" +
                             hex(packedTemplate) + "> /FormLength " + std::to_string(form.size()) + " /Form <" +
                             hex(storedForm) + "> >>\nendobj\n";
  const Bytes file = bytesOf(text(visiblePdf()) + object);
  const ReadResult result = read(file);
  EXPECT_EQ(result.visible, file);
  EXPECT_EQ(result.templateBytes, templateBytes);
  EXPECT_EQ(result.payload, samplePayload());

  // Mode 2 is not a mode: the file reads as a plain PDF.
  std::string badMode = object;
  // The line break in the pattern keeps it from matching /TemplateLength. Exactly 13 characters
  // are swapped for 13, so only the mode byte changes.
  badMode.replace(badMode.find("/Template\n<01"), 13, "/Template\n<02");
  const ReadResult plain = read(bytesOf(text(visiblePdf()) + badMode));
  EXPECT_FALSE(plain.templateBytes);
  EXPECT_FALSE(plain.payload);
}

TEST(FallbackPackage, UnpackInlineModes) {
  // Without a first byte there is no mode, so empty input fails. Stored data ignores the stated
  // length, as 99 for two bytes shows, while mode 1 accepts a length of zero but refuses a
  // negative one.
  EXPECT_FALSE(unpackInline({}, 0));
  EXPECT_EQ(unpackInline(std::array<std::uint8_t, 3>{0, 'a', 'b'}, 99), bytesOf("ab"));
  EXPECT_EQ(unpackInline(std::array<std::uint8_t, 1>{1}, 0), Bytes{});
  EXPECT_FALSE(unpackInline(std::array<std::uint8_t, 1>{1}, -1));
  EXPECT_FALSE(unpackInline(std::array<std::uint8_t, 2>{2, 'a'}, 1));
}

// Big-endian: the loop fills the array from the back with the lowest byte first, so 258 ends in 1,
// 2 after six zeros.
Bytes lengthBytes(std::uint64_t value) {
  Bytes out(8);
  for (int i = 7; i >= 0; --i, value >>= 8) out[i] = static_cast<std::uint8_t>(value & 0xFF);
  return out;
}

// Lays out the visible file, the marker, the JSON with its eight-byte length in front, then the
// template with its own. The optional lengths replace the true ones so that a test can make the
// file contradict itself.
Bytes legacyFile(const Bytes& visible, const Bytes& form, const Bytes& templateBytes,
                 std::optional<std::uint64_t> jsonLength = {}, std::optional<std::uint64_t> templateLength = {}) {
  Bytes out = visible;
  const ByteView marker = legacyMarker();
  out.insert(out.end(), marker.begin(), marker.end());
  for (const Bytes& part : {lengthBytes(jsonLength.value_or(form.size())), form,
                            lengthBytes(templateLength.value_or(templateBytes.size())), templateBytes})
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(FallbackPackage, ReadsTheLegacyShapeOnlyWhenItUsesUpTheFile) {
  const Bytes visible = visiblePdf();
  const Bytes templateBytes = bytesOf("%PDF-1.4 original");
  const ReadResult legacy = read(legacyFile(visible, json(), templateBytes));
  // Here the visible part ends where the marker starts, unlike the current shape, where it is the
  // whole file.
  EXPECT_EQ(legacy.visible, visible);
  EXPECT_EQ(legacy.templateBytes, templateBytes);
  EXPECT_EQ(legacy.payload, samplePayload());

  Bytes endsAtMarker = visible;
  endsAtMarker.insert(endsAtMarker.end(), legacyMarker().begin(), legacyMarker().end());
  Bytes trailing = legacyFile(visible, json(), templateBytes);
  trailing.push_back('x');
  const Bytes junkBeforeMarker = legacyFile(bytesOf(text(visible) + "junk"), json(), templateBytes);
  // Every entry breaks one condition of the legacy shape, and the whole input must then come back
  // as visible. A length of 2^63 would turn negative in a signed 64-bit number, so it must not
  // slip past a bounds check.
  const std::vector<std::pair<const char*, Bytes>> plain = {
      {"ends after the marker", endsAtMarker},
      {"JSON length past the end", legacyFile(visible, json(), templateBytes, 1'000'000)},
      {"JSON length of 2^63", legacyFile(visible, json(), templateBytes, std::uint64_t{1} << 63)},
      {"template length past the end", legacyFile(visible, json(), templateBytes, {}, 1000)},
      {"bytes after the template", trailing},
      {"not after %%EOF", junkBeforeMarker},
  };
  for (const auto& [name, file] : plain) {
    const ReadResult result = read(file);
    EXPECT_EQ(result.visible, file) << name;
    EXPECT_FALSE(result.templateBytes) << name;
    EXPECT_FALSE(result.payload) << name;
  }
}

TEST(FallbackPackage, LegacyWinsOverACurrentPackageObject) {
  const auto current = write(json(), bytesOf("current"), visiblePdf());
  ASSERT_TRUE(current);
  // The input holds two packages, a current one wrapped in a legacy tail. The tail is taken off
  // first, and the inner package comes back untouched as the visible part.
  const ReadResult result = read(legacyFile(*current, json(), bytesOf("legacy")));
  EXPECT_EQ(result.visible, *current);
  EXPECT_EQ(result.templateBytes, bytesOf("legacy"));
}

TEST(FallbackPackage, APlainPdfHoldingTheMarkerInAStreamOpensWhole) {
  // The marker is followed by bytes that can be read as lengths, but it lies inside a content
  // stream with more of the file behind it. Finding the marker alone must not be enough to cut the
  // file.
  const std::string data = "BT (x) Tj ET\nRAVAVIDIR1\n" + std::string(8, '\0') + "12345678" + std::string(8, '\0');
  const Bytes pdf = testing::classicFile(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>", testing::streamBody("", data)});
  const ReadResult result = read(pdf);
  EXPECT_EQ(result.visible, pdf);
  EXPECT_FALSE(result.templateBytes);
  // Also when the marker sits at the very end of a file that merely ends with such bytes.
  const ReadResult template_ = read(*write(json(), pdf, visiblePdf()));
  EXPECT_EQ(template_.templateBytes, pdf);
}

TEST(FallbackPackage, ReadLengthNeedsEightBytes) {
  std::int64_t cursor = 0;
  // Eight different bytes reveal any swap in the byte order. The first read moves the cursor to
  // the end, so the second finds nothing left and fails.
  const Bytes bytes = lengthBytes(0x0102030405060708ULL);
  EXPECT_EQ(readLength(bytes, cursor), 0x0102030405060708ULL);
  EXPECT_EQ(cursor, 8);
  EXPECT_FALSE(readLength(bytes, cursor));
}

}  // namespace
}  // namespace document::PDFWriting::FendryPackage
