/*
 * Starts a child program on three PDFs with embedded fonts and checks that the font files it
 * writes while they are open are gone once it has ended. The child gets an empty runtime folder of
 * its own through the environment, so whatever is left there is its doing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/Bytes.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace {

// One page that shows text in a TrueType font embedded whole from the system's fonts.
std::string pageWithEmbeddedFont(const std::string& fontPath, const std::string& name) {
  // The font goes in uncompressed, so /Length and /Length1 are the same number. The references
  // rely on the list order: descriptor 6, font program 7.
  const core::Bytes font = testsupport::readBytes(fontPath);
  const std::string fontBytes(font.begin(), font.end());
  const std::string content = "BT /F1 24 Tf 72 700 Td (Zazolc gesla jazn) Tj ET";
  return testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar 32 /LastChar 126 /FontDescriptor 6 0 R >>",
      "<< /Type /FontDescriptor /FontName /" + name +
          " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80"
          " /FontFile2 7 0 R >>",
      "<< /Length " + std::to_string(fontBytes.size()) + " /Length1 " + std::to_string(fontBytes.size()) +
          " >>\nstream\n" + fontBytes + "\nendstream",
  });
}

std::vector<std::string> regularFilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  // With an error code a folder that cannot be opened gives an empty list instead of an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

TEST(EmbeddedFontFiles, GoWithTheProcessThatOpenedTheDocuments) {
  const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
  testsupport::TempDir folder;
  std::vector<std::string> argv = {RAVAVIDIR_FONT_CHILD};
  int n = 0;
  for (const char* font : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"}) {
    if (!std::filesystem::exists(fonts + font)) GTEST_SKIP() << "no " << fonts << font;
    const std::string pdf = folder.file("document" + std::to_string(++n) + ".pdf");
    // Each document embeds a different font under its own name, so three separate files are
    // expected.
    testsupport::writeBytes(pdf, core::bytesOf(pageWithEmbeddedFont(fonts + font, "Embedded" + std::to_string(n))));
    argv.push_back(pdf);
  }
  testsupport::TempDir runtime;
  // Must be set before the child starts, since it inherits the environment at that moment.
  const testsupport::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());

  const auto result = testsupport::run(argv);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "fonts 3\n");  // they were written while the documents were open
  EXPECT_EQ(regularFilesBelow(runtime.path()), std::vector<std::string>{});
  // The folder itself has to remain. Without this check, an empty list could also mean that the
  // child never used this runtime folder.
  EXPECT_TRUE(std::filesystem::is_directory(runtime.path() + "/RAVAvidirFonts"));
}

}  // namespace
