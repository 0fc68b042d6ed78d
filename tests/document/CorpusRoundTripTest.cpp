// Every undamaged corpus form that opens with the empty password is filled, given two text boxes, saved,
// and read back by qpdf, poppler, MuPDF and Ghostscript; then saved again on top.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <iostream>
#include <set>

#include "document/OracleReaders.h"
#include "document/OriginalFormSave.h"
#include "document/WriterFixtures.h"
#include "objects/Dictionary.h"
#include "objects/PDFGraph.h"
#include "objects/XRefSections.h"
#include "platform/core/InputLimits.h"
#include "support/TestSupport.h"

namespace document {
namespace {

using testing::PlacedText;
using testing::QpdfWidget;

constexpr long long kCombFlag = 1 << 24;

const QString kAccented = QString::fromUtf16(u"Zoë (x) a\\b it's");
const QString kGreek = QString::fromUtf16(u"Ωμέγα");

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // PDF user space
};

struct PageGeometry {
  Box crop;
  int rotate = 0;
};

// The page's inherited crop (or media) box and rotation.
PageGeometry pageGeometry(objects::PDFGraph& graph, std::int64_t page) {
  PageGeometry geometry;
  std::optional<std::vector<double>> crop, media;
  std::optional<std::int64_t> rotate;
  std::set<std::int64_t> seen;
  for (std::int64_t id = page; id > 0 && seen.insert(id).second;) {
    const auto object = graph.object(id);
    if (!object || !object->dictionary) break;
    const auto numbers = [&](const char* key) -> std::optional<std::vector<double>> {
      const auto value = objects::dictionaryValue(key, *object->dictionary);
      if (!value) return std::nullopt;
      std::vector<double> out;
      for (const auto& piece : objects::splitOnAnyOf(objects::latin1View(*value), "[] \r\n\t")) out.push_back(std::stod(piece));
      if (out.size() != 4) return std::nullopt;
      return out;
    };
    if (!crop) crop = numbers("CropBox");
    if (!media) media = numbers("MediaBox");
    if (!rotate) rotate = objects::integerValue("Rotate", *object->dictionary);
    id = objects::referenceValue("Parent", *object->dictionary).value_or(0);
  }
  const auto& box = crop ? *crop : media.value_or(std::vector<double>{0, 0, 612, 792});
  geometry.crop = {std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]), std::max(box[1], box[3])};
  geometry.rotate = static_cast<int>(((rotate.value_or(0) % 360) + 360) % 360);
  return geometry;
}

std::optional<Box> widgetRect(objects::PDFGraph& graph, std::int64_t annotation) {
  const auto object = graph.object(annotation);
  if (!object || !object->dictionary) return std::nullopt;
  const auto value = objects::dictionaryValue("Rect", *object->dictionary);
  if (!value) return std::nullopt;
  const auto numbers = objects::integerArray(*value);
  std::vector<double> n;
  for (const auto& piece : objects::splitOnAnyOf(objects::latin1View(*value), "[] \r\n\t")) n.push_back(std::stod(piece));
  if (n.size() != 4) return std::nullopt;
  return Box{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])};
}

// A widget that names no /Parent and no field type of its own is no field to MuPDF and Ghostscript, which
// do not draw it, whatever its appearance shows (a field that lists it among its /Kids notwithstanding).
bool drawnAsField(objects::PDFGraph& graph, std::int64_t annotation) {
  const auto object = graph.object(annotation);
  if (!object || !object->dictionary) return false;
  return objects::dictionaryValue("Parent", *object->dictionary) || objects::dictionaryValue("FT", *object->dictionary);
}

// Whether some text run that starts with `first` has its centre inside the box (in top-left space).
bool foundInside(const std::vector<PlacedText>& runs, const std::string& first, const Box& box, const PageGeometry& page) {
  const double left = box.x0 - page.crop.x0, right = box.x1 - page.crop.x0;
  const double top = page.crop.y1 - box.y1, bottom = page.crop.y1 - box.y0;
  for (const PlacedText& run : runs) {
    if (run.text.find(first) == std::string::npos) continue;
    const double cx = (run.x0 + run.x1) / 2, cy = (run.y0 + run.y1) / 2;
    // Centred text of a long line may reach past the box; its first glyphs start inside it.
    if (cy >= top - 1 && cy <= bottom + 1 && run.x0 >= left - 1 && run.x0 <= right + 1 && cx >= left - 1) return true;
  }
  return false;
}

struct Expected {
  QpdfWidget widget;
  QString value;
  std::string firstWord;  // UTF-8
};

int sectionCount(const std::string& scan) {
  int count = 1;
  for (std::size_t at = scan.find(" > "); at != std::string::npos; at = scan.find(" > ", at + 3)) ++count;
  return count;
}

// Readers that honour /NeedAppearances true draw fields from /DA themselves, whatever the file holds.
bool needsAppearances(objects::PDFGraph& graph) {
  const auto catalogue = graph.object(graph.root());
  if (!catalogue || !catalogue->dictionary) return false;
  auto form = objects::dictionaryValue("AcroForm", *catalogue->dictionary);
  if (const auto id = form ? objects::referenceValue("AcroForm", *catalogue->dictionary) : std::nullopt)
    if (const auto object = graph.object(*id); object && object->dictionary) form = object->dictionary;
  if (!form) return false;
  const auto value = objects::dictionaryValue("NeedAppearances", *form);
  return value && objects::trimmedText(objects::latin1View(*value)) == "true";
}

std::string firstWord(const QString& value) {
  return value.section(u' ', 0, 0).toStdString();
}

TEST(CorpusRoundTrip, FilledFormsReadBackInEveryReader) {
  RAV_REQUIRE_CORPUS();
  for (const char* tool : {"qpdf", "pdftotext", "mutool", "gs"})
    if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " missing";
  std::set<std::string> needsPassword;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv"))
    if (!row.at("user_password").empty()) needsPassword.insert(row.at("file"));

  int filesChecked = 0;
  std::vector<std::string> fellBack;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string name = row.at("file");
    if (row.at("exercises").starts_with("DAMAGED") || needsPassword.contains(name)) continue;
    if (std::atoi(row.at("fields_count").c_str()) == 0) continue;
    SCOPED_TRACE(name);
    const std::string path = testsupport::corpusFile(name);
    const core::Bytes original = testsupport::readBytes(path);
    const auto widgets = testing::qpdfWidgets(path);
    ASSERT_TRUE(widgets);

    // Values by partial name: text fields (one in a script the fonts lack), check boxes and radio groups on.
    std::map<QString, QString> values;
    std::vector<Expected> expected;
    bool greekGiven = false;
    for (const QpdfWidget& widget : *widgets) {
      // A widget without a /T of its own shows the field named by the last part of its full name.
      const QString partial = widget.partialName.empty()
                                  ? QString::fromStdString(widget.fullName).section(u'.', -1)
                                  : QString::fromStdString(widget.partialName);
      if (partial.isEmpty()) continue;
      QString value;
      if (widget.text) {
        if (values.contains(partial)) {
          value = values[partial];
        } else if (widget.flags & kCombFlag) {
          value = "123";
        } else if (!greekGiven) {
          value = kGreek;
          greekGiven = true;
        } else {
          value = kAccented;
        }
      } else if (widget.checkbox || widget.radio) {
        value = "1";
      } else {
        continue;
      }
      values[partial] = value;
      expected.push_back({widget, value, firstWord(value)});
    }
    if (values.empty()) continue;

    OriginalFormSave::FreeText first;
    first.pageIndex = 0;
    first.x = 40;
    first.y = 40;
    first.width = 220;
    first.height = 20;
    first.contents = QString::fromUtf16(u"Boxed (note) one");
    OriginalFormSave::FreeText second = first;
    second.y = 70;
    second.contents = QString::fromUtf16(u"Ωmega box");

    core::Bytes saved;
    try {
      saved = OriginalFormSave::save(original, values, {first, second});
    } catch (const OriginalFormSaveError& error) {
      // AES-256 (revision 6) is not among the handler's revisions, and fields defined only in sections
      // older than the newest eight are out of the object layer's reach: the save falls back.
      const bool olderSections = sectionCount(row.at("xref_sections_newest_first(scan)")) > core::limits::kMaxXRefSections;
      EXPECT_EQ(error.kind(), olderSections ? OriginalFormSaveError::Kind::fieldsNotFound
                                            : OriginalFormSaveError::Kind::unsupportedEncryption)
          << error.what();
      fellBack.push_back(name);
      continue;
    }
    ++filesChecked;
    ASSERT_GT(saved.size(), original.size());
    ASSERT_TRUE(std::equal(original.begin(), original.end(), saved.begin())) << "the original is a prefix";

    // Kept under the build folder, to look at what the readers saw.
    const std::string keep = std::string(RAVAVIDIR_TEST_TMP) + "/document-roundtrip";
    std::filesystem::create_directories(keep);
    const std::string savedPath = keep + "/" + name;
    testsupport::writeBytes(savedPath, saved);
    const int originalCheck = testing::qpdfCheck(path);
    const int savedCheck = testing::qpdfCheck(savedPath);
    EXPECT_NE(savedCheck, 2);
    if (originalCheck == 0) {
      EXPECT_EQ(savedCheck, 0);
    }
    EXPECT_EQ(testing::qpdfSeesEncryption(savedPath), testing::qpdfSeesEncryption(path));

    const auto after = testing::qpdfWidgets(savedPath);
    ASSERT_TRUE(after);
    std::map<long long, QpdfWidget> byAnnotation;
    for (const QpdfWidget& widget : *after) byAnnotation[widget.annotation] = widget;
    std::map<std::string, int> radiosOn;
    for (const Expected& e : expected) {
      const QpdfWidget& now = byAnnotation[e.widget.annotation];
      if (e.widget.text) {
        EXPECT_EQ(now.value, "u:" + e.value.toStdString()) << e.widget.fullName;
      } else if (e.widget.checkbox) {
        // Widgets of one check box with different on states: the value's widgets are on, the others off.
        EXPECT_NE(now.value, "/Off") << e.widget.fullName;
        EXPECT_TRUE(now.appearanceState == now.value || now.appearanceState == "/Off") << e.widget.fullName;
        if (now.appearanceState == now.value) ++radiosOn[e.widget.fullName];
      } else {
        EXPECT_NE(now.value, "/Off") << e.widget.fullName;
        if (now.appearanceState != "/Off") ++radiosOn[e.widget.fullName];
      }
    }
    // Every button field shows its value on some widget (radio buttons that each carry the group's name
    // are groups of their own).
    for (const auto& [button, on] : radiosOn) EXPECT_GE(on, 1) << button;

    objects::PDFGraph graph(saved);
    const bool readersDrawFields = needsAppearances(graph);
    std::vector<std::int64_t> pages;
    if (const auto catalogue = graph.object(graph.root()))
      if (const auto tree = objects::referenceValue("Pages", *catalogue->dictionary)) graph.collectPageIDs(*tree, pages);
    const auto words = testing::popplerWords(savedPath);
    const auto lines = testing::mupdfWords(savedPath);
    const std::string gsText = testing::ghostscriptText(savedPath);
    for (const Expected& e : expected) {
      if (!e.widget.text || e.widget.page < 1 || static_cast<std::size_t>(e.widget.page) > pages.size()) continue;
      const auto rect = widgetRect(graph, e.widget.annotation);
      if (!rect) continue;
      const PageGeometry page = pageGeometry(graph, pages[static_cast<std::size_t>(e.widget.page - 1)]);
      const std::size_t index = static_cast<std::size_t>(e.widget.page - 1);
      const std::string word = e.widget.flags & kCombFlag ? std::string("1") : e.firstWord;
      // With /NeedAppearances true readers draw fields from /DA themselves, in fonts that may lack the script.
      if (readersDrawFields && e.value == kGreek) continue;
      const bool drawnByAll = drawnAsField(graph, e.widget.annotation);
      if (drawnByAll) {
        EXPECT_NE(gsText.find(word), std::string::npos) << "Ghostscript: " << e.widget.fullName << " " << word;
      }
      if (page.rotate != 0) continue;
      ASSERT_LT(index, words.size());
      ASSERT_LT(index, lines.size());
      EXPECT_TRUE(foundInside(words[index], word, *rect, page)) << "poppler: " << e.widget.fullName << " " << word;
      if (drawnByAll) {
        EXPECT_TRUE(foundInside(lines[index], word, *rect, page)) << "MuPDF: " << e.widget.fullName << " " << word;
      }
    }
    // A page tree defined only in sections older than the newest eight is out of reach: no text boxes then.
    const auto firstPage = pages.empty() ? std::nullopt : std::optional(pageGeometry(graph, pages.front()));
    if (firstPage && firstPage->rotate == 0 && !words.empty() && !lines.empty()) {
      const Box boxRect{40, 40, 260, 60};
      EXPECT_TRUE(foundInside(words[0], "Boxed", boxRect, *firstPage)) << "poppler: text box";
      EXPECT_TRUE(foundInside(lines[0], "Boxed", boxRect, *firstPage)) << "MuPDF: text box";
      EXPECT_TRUE(foundInside(lines[0], "\u03A9mega", Box{40, 70, 260, 90}, *firstPage)) << "MuPDF: text box";
    }

    // Saving again on top of the result.
    std::map<QString, QString> again;
    for (const auto& [partial, value] : values) again[partial] = value == "1" ? QString("0") : QString("Second");
    const core::Bytes twice = OriginalFormSave::save(saved, again, {});
    ASSERT_TRUE(std::equal(saved.begin(), saved.end(), twice.begin()));
    const std::string twicePath = keep + "/twice-" + name;
    testsupport::writeBytes(twicePath, twice);
    EXPECT_NE(testing::qpdfCheck(twicePath), 2);
    const auto final = testing::qpdfWidgets(twicePath);
    ASSERT_TRUE(final);
    for (const QpdfWidget& widget : *final) {
      const auto partial = widget.partialName.empty() ? QString::fromStdString(widget.fullName).section(u'.', -1)
                                                      : QString::fromStdString(widget.partialName);
      if (!again.contains(partial)) continue;
      if (widget.text) {
        EXPECT_EQ(widget.value, "u:Second") << widget.fullName;
      } else if ((widget.checkbox || widget.radio) && !widget.appearanceState.empty()) {
        EXPECT_EQ(widget.appearanceState, "/Off") << widget.fullName;
      }
    }
  }
  EXPECT_GE(filesChecked, 15);
  for (const std::string& name : fellBack) std::cout << "falls back: " << name << "\n";
}

}  // namespace
}  // namespace document
