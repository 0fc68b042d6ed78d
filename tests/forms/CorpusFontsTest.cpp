// The embedded fonts of real forms: LibreOffice's TrueType subsets (codes 0 to N in a Mac Roman map, no glyph
// names), one of them shared byte for byte by two files.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sys/stat.h>

#include "PrivateFontFolder.h"
#include "forms/DrawingFonts.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "platform/pdf/Document.h"
#include "platform/text/FontService.h"
#include "support/TestSupport.h"

namespace forms::DocumentFont {
namespace {

const char* const kForms[] = {"gen-lo-form.pdf", "pub-qpdf-field-types.pdf", "pub-qpdf-form-filled-by-acrobat.pdf"};

// The decoded font file streams of a file, as mutool sees them.
std::set<core::Bytes> fontFilesByMutool(const std::string& path) {
  const auto objects = testsupport::run({"mutool", "show", path, "grep"});
  std::set<core::Bytes> files;
  const std::regex fontFile("/FontFile[23]? ?([0-9]+) 0 R");
  for (auto match = std::sregex_iterator(objects.out.begin(), objects.out.end(), fontFile); match != std::sregex_iterator();
       ++match) {
    const auto stream = testsupport::run({"mutool", "show", "-b", path, (*match)[1].str()});
    files.insert(core::bytesOf(stream.out));
  }
  return files;
}

struct OpenForm {
  std::string name;
  core::Bytes bytes;
  std::shared_ptr<pdf::Document> document;
  std::set<core::Bytes> fontFiles;
};

// The registry lives as long as the process, so the forms are opened and registered once for the suite,
// into one font folder that outlives every test of it.
class CorpusFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::corpusDir() || !testsupport::haveTool("mutool")) return;
    folder_ = new formstest::PrivateFontFolder;
    forms_ = new std::vector<OpenForm>;
    for (const char* name : kForms) {
      const std::string path = testsupport::corpusFile(name);
      OpenForm form{name, testsupport::readBytes(path), nullptr, fontFilesByMutool(path)};
      form.document = pdf::Document::open(form.bytes);
      forms_->push_back(std::move(form));
    }
    registerAll();
  }

  static void TearDownTestSuite() {
    delete forms_;
    delete folder_;
    forms_ = nullptr;
    folder_ = nullptr;
  }

  void SetUp() override {
    RAV_REQUIRE_CORPUS();
    if (!forms_) GTEST_SKIP() << "mutool is needed to read the font files independently";
  }

  // As the form refresh does: the open document, then the bytes kept for saving, under one identity.
  static void registerAll() {
    for (const OpenForm& form : *forms_) {
      FontDocumentScope scope(form.document->stableID());
      registerEmbeddedFonts(*form.document);
      registerEmbeddedFontsFromData(form.bytes, form.document->stableID());
    }
  }

  static std::map<std::string, ino_t> inodes() {
    std::map<std::string, ino_t> result;
    for (const std::string& file : folder_->files()) {
      struct stat status {};
      ::stat((folder_->fontFolder() + "/" + file).c_str(), &status);
      result[file] = status.st_ino;
    }
    return result;
  }

  static inline formstest::PrivateFontFolder* folder_ = nullptr;
  static inline std::vector<OpenForm>* forms_ = nullptr;
};

TEST_F(CorpusFonts, WritesEachDistinctFontFileOnce) {
  std::set<core::Bytes> distinct;
  for (const OpenForm& form : *forms_) distinct.insert(form.fontFiles.begin(), form.fontFiles.end());
  ASSERT_EQ(distinct.size(), 6u) << "three subsets, two and two, one of them in two files";

  const auto written = inodes();
  std::set<core::Bytes> contents;
  for (const auto& [file, inode] : written) contents.insert(testsupport::readBytes(folder_->fontFolder() + "/" + file));
  EXPECT_EQ(written.size(), distinct.size());
  EXPECT_EQ(contents, distinct);

  registerAll();
  EXPECT_EQ(inodes(), written) << "registering again writes nothing";
}

// The face a font was made from, as the bytes of its file.
core::Bytes faceBytes(const text::Font& font) { return testsupport::readBytes(font.face().sourceFile()); }

TEST_F(CorpusFonts, DrawingPrefersTheDocumentsOwnSubsetInsideItsScope) {
  int drawn = 0;
  int changedByScope = 0;
  // Texts the subsets can show: nothing at all, and two characters of their own codes.
  for (const QString& text : {QString(), QString::fromUtf16(u"\u0001\u0002")}) {
    for (const char* name : {"LiberationSans", "LiberationSerif"}) {
      const auto unscoped = drawingFont(name, text, 12);
      ASSERT_TRUE(unscoped) << name;
      for (const OpenForm& form : *forms_) {
        FontDocumentScope scope(form.document->stableID());
        const MatchingFaces faces = matchingFaces(name);
        if (faces.owned.empty()) continue;  // gen-lo-form has no Liberation Serif
        ASSERT_GE(faces.all.size(), 2u) << name;
        const auto font = drawingFont(name, text, 12);
        ASSERT_TRUE(font) << form.name << " " << name;
        EXPECT_TRUE(form.fontFiles.contains(faceBytes(*font))) << form.name << " " << name;
        ++drawn;
        if (faceBytes(*font) != faceBytes(*unscoped)) ++changedByScope;
      }
    }
  }
  EXPECT_EQ(drawn, 10) << "each form drawn in its own scope for each name it embeds";
  EXPECT_GT(changedByScope, 0) << "outside every scope another document's face may win";
}

TEST_F(CorpusFonts, NamesWithoutCompetingSubsetsGetStandardOrSystemFaces) {
  const auto installed = text::FontService::fontNamed("DejaVuSans", 12);
  for (const std::optional<core::Uuid> owner : {std::optional<core::Uuid>(), std::optional((*forms_)[0].document->stableID())}) {
    FontDocumentScope scope(owner);
    const auto helvetica = drawingFont("Helvetica", u"Ada Lovelace", 12);
    ASSERT_TRUE(helvetica);
    EXPECT_EQ(helvetica->postScriptName(), "Helvetica");
    EXPECT_EQ(helvetica->face().sourceFile().find(folder_->fontFolder()), std::string::npos);
    // gen-lo-form embeds a DejaVuSans subset; the installed face keeps its name all the same.
    const auto dejaVu = drawingFont("DejaVuSans", u"Ada Lovelace", 12);
    ASSERT_EQ(dejaVu.has_value(), installed.has_value());
    if (dejaVu) {
      EXPECT_EQ(dejaVu->face().sourceFile(), installed->face().sourceFile());
    }
  }
}

}  // namespace
}  // namespace forms::DocumentFont
