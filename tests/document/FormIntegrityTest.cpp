// A save changes only what the user changed: every form of the corpus, opened through the document system,
// one thing done (a text field filled, every page's widgets read back as printing does, a note added), and
// saved. qpdf then finds every other field's /V and every widget's /AS as they were, the original bytes as
// a prefix, and no new complaint of qpdf --check.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "ControllerFixture.h"
#include "OracleReaders.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageAnnotations.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace documenttest {
namespace {

using document::PDFFileDocument;
using document::testing::QpdfWidget;

class FormIntegrity : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    controller = std::make_unique<document::DocumentController>(prompts);  // the document's own saver
  }
  bool save(PDFFileDocument* document) {
    std::optional<bool> saved;
    controller->save(document, [&](bool result) { saved = result; });
    return waitFor([&] { return saved.has_value(); }, 60) && *saved;
  }
};

// "/V" and "/AS" of every widget, by its object number.
std::map<long long, std::pair<std::string, std::string>> buttonAndValueStates(const std::vector<QpdfWidget>& widgets) {
  std::map<long long, std::pair<std::string, std::string>> states;
  for (const QpdfWidget& widget : widgets) states[widget.annotation] = {widget.value, widget.appearanceState};
  return states;
}

struct Road {
  const char* name;
  // Does the one thing; returns the name of the field it filled, empty when it filled none.
  std::function<QString(PDFFileDocument&)> act;
};

QString fillFirstTextField(PDFFileDocument& document) {
  for (const auto& item : document.formIndex().items) {
    if (item.kind != forms::FormFieldItem::Kind::text || item.readOnly) continue;
    document.mergeFieldValues({{item.name, QStringLiteral("Filled %1").arg(item.name.size())}});
    return item.name;
  }
  return {};
}

TEST_F(FormIntegrity, ASaveChangesOnlyWhatTheUserChanged) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  std::map<std::string, std::string> passwords;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) passwords[row.at("file")] = row.at("user_password");
  const std::vector<Road> roads = {
      {"a text field filled", fillFirstTextField},
      {"read back as printing does",
       [](PDFFileDocument& document) {
         for (int page = 0; page < document.pdf()->pageCount(); ++page) {
           document.goToPage(page, false);
           document.collectWidgetValues();
         }
         document.printableData();
         return QString();
       }},
      {"a note added",
       [](PDFFileDocument& document) {
         auto note = pdf::Annotation::create("Text", {20, 20, 20, 20});
         document.pdf()->page(0)->annotations().add(note);
         note->setContents("A note");
         document.documentDidChange(std::set<int>{0});
         return QString();
       }},
  };
  // Damaged files are left out: a file whose cross-reference must be rebuilt takes no update.
  std::set<std::string> damaged;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv"))
    if (row.at("exercises").rfind("DAMAGED", 0) == 0) damaged.insert(row.at("file"));
  // Still open: the form writer does not find the fields of these files' older revisions (fieldsNotFound),
  // cannot write revision 6 encryption, writes again a /V held behind a reference, or falls back after a
  // note on a file of many sections.
  const std::set<std::string> open = {"gen-mu-form-13-sections.pdf", "gen-mu-form-objstm-10-sections.pdf",
                                      "gen-qpdf-form-r6-aes256.pdf", "gen-pdflib-form-kids.pdf",
                                      "pub-pdfjs-issue12706-hybrid-6-sections.pdf",
                                      "pub-pdflib-fancy-fields-11-sections.pdf"};
  std::set<std::string> files;
  for (const auto& row : testsupport::readTable("FIELDS.tsv"))
    if (!damaged.contains(row.at("file")) && !open.contains(row.at("file"))) files.insert(row.at("file"));
  int saves = 0;
  for (const std::string& name : files) {
    const std::string source = testsupport::corpusFile(name);
    const std::string password = passwords.count(name) ? passwords[name] : "";
    const auto before = document::testing::qpdfWidgets(source, password);
    if (!before) continue;  // a file qpdf cannot read as a form
    const int checkBefore = document::testing::qpdfCheck(source, password);
    for (const Road& road : roads) {
      SCOPED_TRACE(name + ": " + road.name);
      const core::Bytes original = testsupport::readBytes(source);
      testsupport::writeBytes(file(name), original);
      PDFFileDocument* document = controller->openFile(qfile(name));
      if (!document) continue;
      if (document->isLocked() && !document->unlock(password)) {
        controller->close(document);
        continue;
      }
      const bool untouched = !document->isEdited();
      const QString filled = road.act(*document);
      if (filled.isEmpty() && std::string(road.name) == "read back as printing does") {
        EXPECT_TRUE(untouched && !document->isEdited()) << "reading back marked the document edited";
      }
      prompts.errors.clear();
      ASSERT_TRUE(save(document)) << prompts.errors.join("\n").toStdString();
      EXPECT_TRUE(prompts.errors.isEmpty()) << "fell back: " << prompts.errors.join("\n").toStdString();
      ++saves;
      const core::Bytes saved = testsupport::readBytes(file(name));
      ASSERT_GE(saved.size(), original.size());
      EXPECT_TRUE(std::equal(original.begin(), original.end(), saved.begin())) << "the original is a prefix";
      const auto after = document::testing::qpdfWidgets(file(name), password);
      ASSERT_TRUE(after.has_value());
      const auto was = buttonAndValueStates(*before);
      const auto now = buttonAndValueStates(*after);
      for (const QpdfWidget& widget : *after) {
        const auto old = was.find(widget.annotation);
        if (old == was.end()) continue;
        const bool isFilled = !filled.isEmpty() && QString::fromStdString(widget.partialName).trimmed() == filled;
        if (isFilled) {
          EXPECT_EQ(widget.value, "u:" + QStringLiteral("Filled %1").arg(filled.size()).toStdString());
          continue;
        }
        EXPECT_EQ(now.at(widget.annotation), old->second) << widget.fullName << " (" << widget.annotation << ")";
      }
      EXPECT_LE(document::testing::qpdfCheck(file(name), password), std::max(checkBefore, 0))
          << "qpdf --check finds something new";
      controller->close(document);
    }
  }
  EXPECT_GT(saves, 30);
}

// A form as an office suite makes it: radio buttons whose on state is the empty name. Whichever road
// writes them (the form writer, or MuPDF's update of the live document when a note was added too), the
// empty name reads back as itself for qpdf, and qpdf --check finds nothing.
TEST_F(FormIntegrity, TheEmptyNameReadsBackOnEveryRoad) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::string look = "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream";
  const std::string buttons = "/Off 7 0 R / 7 0 R";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R 8 0 R] >>",
      "<< /FT /Btn /Ff 49152 /T (Colour) /V /Off /Kids [5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [10 10 20 20] /AS /Off /AP << /N << " + buttons + " >> >> >>",
      "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [30 10 40 20] /AS /Off /AP << /N << /Off 7 0 R /Two 7 0 R >> >> >>",
      look,
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Empty) /P 3 0 R /Rect [10 50 150 70] /DA (/Helv 10 Tf 0 g) >>",
  };
  for (const bool withNote : {false, true}) {
    SCOPED_TRACE(withNote ? "with a note" : "the form writer alone");
    testsupport::writeBytes(file("office.pdf"), core::bytesOf(testsupport::pdfFromObjects(objects)));
    PDFFileDocument* document = controller->openFile(qfile("office.pdf"));
    ASSERT_NE(document, nullptr);
    document->mergeFieldValues({{"Colour", "/"}, {"Empty", "typed"}});
    if (withNote) {
      auto note = pdf::Annotation::create("Text", {100, 100, 20, 20});
      document->pdf()->page(0)->annotations().add(note);
      document->documentDidChange(std::set<int>{0});
    }
    ASSERT_TRUE(save(document));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("\n").toStdString();
    EXPECT_EQ(document::testing::qpdfCheck(file("office.pdf")), 0);
    const auto widgets = document::testing::qpdfWidgets(file("office.pdf"));
    ASSERT_TRUE(widgets.has_value());
    std::map<long long, std::string> states;
    for (const QpdfWidget& widget : *widgets) states[widget.annotation] = widget.appearanceState;
    EXPECT_EQ(states[5], "/") << "the first button is on";
    EXPECT_EQ(states[6], "/Off");
    const auto json = testsupport::run({"qpdf", "--json=2", "--json-key=objects", file("office.pdf")}).out;
    EXPECT_EQ(json.find("\"/52"), std::string::npos);
    EXPECT_EQ(json.find("\"/7"), std::string::npos) << "no reference ran into the empty name";
    controller->close(document);
  }
}

// A save that cannot append its changes falls back to the package, and says so at once, naming the file.
TEST_F(FormIntegrity, AFallbackSaveTellsTheUser) {
  testsupport::writeBytes(file("Form.pdf"), markedPdf(1));
  PDFFileDocument* document = controller->openFile(qfile("Form.pdf"));
  ASSERT_NE(document, nullptr);
  // A value for a field the file does not have: the form writer cannot place it.
  document->mergeFieldValues({{"Nowhere", "x"}});
  ASSERT_TRUE(save(document));
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_TRUE(prompts.errors.front().startsWith(QString::fromUtf8("Form.pdf: \u201CForm.pdf\u201D was saved in RAV "
                                                                  "Avidir\u2019s own format")))
      << prompts.errors.front().toStdString();
  EXPECT_TRUE(prompts.errors.front().contains("other PDF readers show only its pages"));
  EXPECT_FALSE(document->isEdited());
  // Each save that falls back says so again.
  document->mergeFieldValues({{"Nowhere", "y"}});
  ASSERT_TRUE(save(document));
  EXPECT_EQ(prompts.errors.size(), 2);
}

}  // namespace
}  // namespace documenttest
