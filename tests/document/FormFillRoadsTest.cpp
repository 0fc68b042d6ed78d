// A worksheet filled with names in several scripts, saved by every road a filled value leaves the program
// by, and read back by independent readers: the text they extract, and where each of them draws ink.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <hb-subset.h>
#include <hb.h>

#include "DocumentFixtures.h"
#include "OracleReaders.h"
#include "SaveFixtures.h"
#include "document/DocumentWriting.h"
#include "document/PDFFileDocument.h"
#include "document/PageOperations.h"
#include "forms/UnicodeFieldAppearance.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace {

using document::PDFFileDocument;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The three fields of the worksheet, one per kind of font, and a comb of ten letter boxes.
struct Field {
  const char* name;
  double x0, y0, x1, y1;
};
// The rectangles are in points with y going up. 36 points of empty page separate each field from
// the next, so ink that leaves one cannot be taken for ink of its neighbour.
constexpr Field kStandard{"Standard", 72, 700, 372, 724};
constexpr Field kFullFont{"FullFont", 72, 640, 372, 664};
constexpr Field kSubsetFont{"SubsetFont", 72, 580, 372, 604};
constexpr Field kComb{"Comb", 72, 520, 372, 544};
// The comb is 300 points wide, so each box gets 30 points. The same number is written as /MaxLen
// and used to divide the picture when the ink is checked.
constexpr int kCombCells = 10;
const std::vector<Field> kTextFields{kStandard, kFullFont, kSubsetFont};

// The length comes from the string's size and not from a terminator, so binary data such as a font
// program passes through whole.
std::string streamObject(const std::string& dictionaryExtras, const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " " + dictionaryExtras + " >>\nstream\n" + data + "\nendstream";
}

core::Bytes fileBytes(const char* path) { return testsupport::readBytes(path); }

// DejaVu Sans cut down to printable ASCII: an embedded subset that lacks every letter beyond it.
std::string asciiSubset(const core::Bytes& font) {
  // In read-only mode the blob points into the caller's bytes without copying them, so font has to
  // outlive the blob. It does, as the blob is released before the function returns.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font.data()), static_cast<unsigned>(font.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  hb_set_add_range(hb_subset_input_unicode_set(input), 0x20, 0x7E);
  hb_face_t* cut = hb_subset_or_fail(face, input);
  std::string bytes;
  // If subsetting fails the result stays empty. The data pointer belongs to the blob, so the bytes
  // are copied before the blob is released.
  if (cut) {
    hb_blob_t* out = hb_face_reference_blob(cut);
    unsigned length = 0;
    const char* data = hb_blob_get_data(out, &length);
    bytes.assign(data, length);
    hb_blob_destroy(out);
    hb_face_destroy(cut);
  }
  hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return bytes;
}

// Advances of WinAnsi codes first..last in the font, in thousandths of an em, as /Widths lists them.
std::string widths(const core::Bytes& font, int first, int last) {
  std::string list = "[";
  mupdf::guarded([&](fz_context* ctx) {
    fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, font.data(), font.size());
    fz_font* face = fz_new_font_from_buffer(ctx, nullptr, buffer, 0, 0);
    for (int code = first; code <= last; ++code) {
      // A code without a character falls back to glyph 0 and still gets a width. Skipping it would
      // shift the later entries, as /Widths is read by position: codes 32 to 255 need exactly 224
      // numbers.
      const int unicode = fz_unicode_from_windows_1252[code];
      const int glyph = unicode > 0 ? fz_encode_character(ctx, face, unicode) : 0;
      // Adding a half before the cast rounds to the nearest whole number: an advance of 0.6357 em
      // gives 635.7 and is listed as 636.
      const int width = static_cast<int>(fz_advance_glyph(ctx, face, glyph, 0) * 1000 + 0.5f);
      const std::string number = std::to_string(width) + " ";
      for (char c : number) list.push_back(c);
    }
    fz_drop_font(ctx, face);
    fz_drop_buffer(ctx, buffer);
  });
  return list + "]";
}

// descriptor is an object number. /FirstChar is fixed at 32, so widthList must start at that code
// and hold last - 31 entries.
std::string trueTypeFont(const std::string& baseFont, int descriptor, int last, const std::string& widthList) {
  return "<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont + " /Encoding /WinAnsiEncoding /FirstChar 32 "
         "/LastChar " + std::to_string(last) + " /Widths " + widthList + " /FontDescriptor " +
         std::to_string(descriptor) + " 0 R >>";
}

// The whole font and its subset share these metrics because both come from the same font file.
// Only the name and the object number of the program differ.
std::string descriptor(const std::string& fontName, int program) {
  return "<< /Type /FontDescriptor /FontName /" + fontName + " /Flags 32 /FontBBox [-1021 -463 1793 1232] "
         "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 " + std::to_string(program) +
         " 0 R >>";
}

std::string widget(const Field& field, const std::string& da, const std::string& extras = "") {
  // Four numbers in %g form take at most 13 characters each, so with brackets and spaces the text
  // stays well within 96.
  char rect[96];
  std::snprintf(rect, sizeof rect, "[%g %g %g %g]", field.x0, field.y0, field.x1, field.y1);
  // The widget names object 4 as its page, so it can only be used for fields on the first page of
  // the worksheet.
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + std::string(field.name) + ") /F 4 /P 4 0 R /Rect " + rect +
         " /DA (" + da + ") " + extras + " >>";
}

struct WorksheetOptions {
  bool needAppearances = false;  // the form asks readers to draw its fields
  bool orphanValue = false;      // a field holding a value without a rectangle, widget or appearance
};

// Two Letter pages; page 0 holds the fields and nothing else, so that any ink outside them is misplaced.
core::Bytes worksheet(const WorksheetOptions& options = {}) {
  // An object's number is its position in the list below, counted from 1, and the references are
  // written out by hand: font 10 uses descriptor 11 and program 13, the subset font 12 uses 14 and
  // 15. Inserting an object in the middle would shift them. The orphan field, 17, is always in the
  // file but belongs to the form only when the option lists it.
  const core::Bytes dejaVu = fileBytes(kDejaVu);
  const std::string subset = asciiSubset(dejaVu);
  const std::string pageText = "BT /Helv 18 Tf 72 720 Td (Second page) Tj ET";
  return core::bytesOf(testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R 9 0 R" +
          std::string(options.orphanValue ? " 17 0 R" : "") + "] /DA (/Helv 12 Tf 0 g) " +
          (options.needAppearances ? "/NeedAppearances true " : "") +
          "/DR << /Font << /Helv 3 0 R /DejaVu 10 0 R /DejaVuSub 12 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /Helv 3 0 R >> >> "
      "/Contents 16 0 R >>",
      widget(kStandard, "/Helv 12 Tf 0 g"),
      widget(kFullFont, "/DejaVu 12 Tf 0 g"),
      widget(kSubsetFont, "/DejaVuSub 12 Tf 0 g"),
      widget(kComb, "/Helv 12 Tf 0 g", "/Ff 16777216 /MaxLen " + std::to_string(kCombCells)),
      trueTypeFont("DejaVuSans", 11, 255, widths(dejaVu, 32, 255)),
      descriptor("DejaVuSans", 13),
      trueTypeFont("ABCDEF+DejaVuSans", 14, 126, widths(dejaVu, 32, 126)),
      streamObject("/Length1 " + std::to_string(dejaVu.size()), std::string(dejaVu.begin(), dejaVu.end())),
      descriptor("ABCDEF+DejaVuSans", 15),
      streamObject("/Length1 " + std::to_string(subset.size()), subset),
      streamObject("", pageText),
      "<< /FT /Tx /T (Orphan) /V (kept) >>",
  }));
}

struct Names {
  const char* what;
  const char16_t* full;   // the text fields' value
  const char16_t* comb;   // one word for the letter boxes
};
// The comb words have at most seven letters, so boxes stay empty behind them and can be checked
// too. The order and the labels matter: one test picks Greek by its index, and only the row
// labelled "Mixed" is rendered.
const std::vector<Names> kNames{
    {"Polish", u"Zoë Łódź", u"Łódź"},
    {"Greek", u"Καλημέρα Σωκράτη", u"Σωκράτη"},
    {"Czech", u"Čeněk Šťastný", u"Šťastný"},
    {"Latin", u"Ada Lovelace", u"Ada"},
    {"Mixed", u"Zoë Καλημέρα Čeněk", u"Zoëκč"},
};

// The keys are the /T names of the widgets. The orphan field gets no entry, so its value stays as
// the worksheet has it.
forms::FieldValues valuesFor(const Names& names) {
  forms::FieldValues values;
  for (const Field& field : kTextFields) values[QString::fromLatin1(field.name)] = QString::fromUtf16(names.full);
  values[QString::fromLatin1(kComb.name)] = QString::fromUtf16(names.comb);
  return values;
}

// One way a filled value leaves the program: the bytes of the file it writes.
struct Road {
  const char* what;
  bool incremental;  // the original's bytes stay a prefix
  // Empty for a file that opens without one; otherwise handed to each reader on its command line.
  std::string password;
  std::function<core::Bytes(const core::Bytes& original, const forms::FieldValues& values)> write;
};

// The values are merged first and the page edit follows, so a save has to combine both. An empty
// edit leaves the form values as the only change.
core::Bytes savedAfter(const core::Bytes& original, const forms::FieldValues& values,
                       const std::function<void(pdf::Document&)>& edit) {
  const auto document = PDFFileDocument::initWithData(original);
  document->mergeFieldValues(values);
  if (edit) {
    edit(*document->pdf());
    // The edit works on the inner PDF directly, past the document, which therefore has to be told
    // that something changed.
    document->documentDidChange();
  }
  return documenttest::saveOnWorker(*document);
}

std::shared_ptr<PDFFileDocument> filled(const core::Bytes& original, const forms::FieldValues& values) {
  auto document = PDFFileDocument::initWithData(original);
  document->mergeFieldValues(values);
  return document;
}

// Built once and shared by the tests. One of them takes the first two entries by index, so new
// roads belong at the end.
const std::vector<Road>& roads() {
  static const std::vector<Road> all{
      {"form writer", true, "", [](const auto& original, const auto& values) { return savedAfter(original, values, {}); }},
      {"rotated page", true, "",
       [](const auto& original, const auto& values) {
         // The page edits leave the page with the fields alone: they turn or remove the second
         // page or add one behind it. The fields therefore stay on page 1, the one the readers are
         // asked for.
         return savedAfter(original, values, [](pdf::Document& pdf) { pdf.page(1)->setRotation(90); });
       }},
      {"deleted page", true, "",
       [](const auto& original, const auto& values) {
         return savedAfter(original, values, [](pdf::Document& pdf) { pdf.removePage(1); });
       }},
      {"inserted page", true, "",
       [](const auto& original, const auto& values) {
         return savedAfter(original, values, [](pdf::Document& pdf) { pdf.insertBlankPage(2); });
       }},
      {"printable copy", false, "",
       [](const auto& original, const auto& values) { return filled(original, values)->printableData(); }},
      {"extraction", false, "",
       [](const auto& original, const auto& values) {
         // The temporary from filled lives until the end of the full expression, so the source
         // document still exists while the extracted page is written.
         return document::extractPages({0}, *filled(original, values)->pdf())->write();
       }},
      {"export with a password", false, "user",
       [](const auto& original, const auto& values) {
         document::PDFWriting::Options options;
         options.userPassword = "user";
         // The owner password differs from the user password, and the readers are given only the
         // latter, so they see the file as an ordinary recipient would.
         options.ownerPassword = "owner";
         return document::PDFWriting::exportDocument(*filled(original, values)->pdf(), {}, options);
       }},
      {"platform writer", true, "",
       [](const auto& original, const auto& values) {
         // This road goes past PDFFileDocument: each widget is set by hand and the PDF writes
         // itself. The appearance setup comes before the first value is set.
         forms::useOwnTextAppearances();
         const auto pdf = pdf::Document::open(original);
         for (const auto& annotation : pdf->page(0)->annotations().all())
           if (auto field = std::dynamic_pointer_cast<pdf::Widget>(annotation))
             field->setStringValue(values.at(QString::fromStdString(field->fieldName().value_or(""))).toStdString());
         return pdf->writeIncremental();
       }},
  };
  return all;
}

bool startsWith(const core::Bytes& bytes, const core::Bytes& prefix) {
  // The size test comes first because std::equal walks the whole prefix and would otherwise read
  // past the end of a shorter file.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Page 1 of the file as a reader draws it, at two pixels a point.
struct Renderer {
  const char* tool;
  std::function<std::vector<std::string>(const std::string& path, const std::string& out, const std::string& password)> argv;
  std::string outputSuffix;  // what the tool adds to the output name
};

const std::vector<Renderer>& renderers() {
  static const std::vector<Renderer> all{
      {"mutool",
       [](const auto& path, const auto& out, const auto& password) {
         // 144 dots per inch are two pixels a point, the factor kScale counts on. A Letter page
         // becomes 1224 by 1584 pixels. The two other tools ask for the same resolution.
         std::vector<std::string> argv{"mutool", "draw", "-q", "-r", "144", "-o", out};
         if (!password.empty()) argv.insert(argv.end(), {"-p", password});
         argv.insert(argv.end(), {path, "1"});
         return argv;
       },
       ""},
      {"pdftoppm",
       [](const auto& path, const auto& out, const auto& password) {
         std::vector<std::string> argv{"pdftoppm", "-r", "144", "-f", "1", "-l", "1", "-singlefile", "-png"};
         if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
         // This tool adds ".png" itself, so the four characters are cut off first. The picture
         // then lands under the same name as with the other two.
         argv.insert(argv.end(), {path, out.substr(0, out.size() - 4)});
         return argv;
       },
       ""},
      {"gs",
       [](const auto& path, const auto& out, const auto& password) {
         std::vector<std::string> argv{"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r144",
                                       "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + out};
         if (!password.empty()) argv.push_back("-sPDFPassword=" + password);
         argv.push_back(path);
         return argv;
       },
       ""},
  };
  return all;
}

constexpr double kScale = 2;  // pixels a point
constexpr int kSlack = 2;     // pixels

// One channel below 160 is enough, so coloured text counts as ink, while the light grey of
// smoothed edges, such as 200 in each channel, does not.
bool inked(QRgb pixel) { return qRed(pixel) < 160 || qGreen(pixel) < 160 || qBlue(pixel) < 160; }

// PDF measures y from the bottom and the image from the top, so the upper edge y1 gives the
// smaller row. On a page 1584 pixels high the Standard field runs from column 144 to 744 and from
// row 136 to 184.
QRect pixelsOf(const Field& field, int pageHeight) {
  return QRect(QPoint(int(field.x0 * kScale), pageHeight - int(field.y1 * kScale)),
               QPoint(int(field.x1 * kScale), pageHeight - int(field.y0 * kScale)));
}

// What is wrong with the ink on page 1: a field without any, or ink outside every field.
std::vector<std::string> inkFaults(const QImage& image, int combLetters) {
  std::vector<std::string> faults;
  std::vector<QRect> fields;
  for (const Field& field : kTextFields) fields.push_back(pixelsOf(field, image.height()));
  // The comb has to come last: the letter box check further down takes it with fields.back(), and
  // fault messages name it as field 3.
  fields.push_back(pixelsOf(kComb, image.height()));
  // The area is clamped to the image, since asking QImage for a pixel outside it is not valid.
  const auto inkIn = [&](const QRect& area) {
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
      for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
        if (inked(image.pixel(x, y))) return true;
    return false;
  };
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (!inkIn(fields[k])) faults.push_back("no ink in field " + std::to_string(k));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (!inked(image.pixel(x, y))) continue;
      const bool inside = std::any_of(fields.begin(), fields.end(), [&](const QRect& r) {
        // A smoothed or rounded edge may touch the next pixels, so each field is widened by
        // kSlack, one point, on every side.
        return r.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(x, y);
      });
      if (!inside) {
        faults.push_back("ink outside the fields at " + std::to_string(x) + "," + std::to_string(y));
        // Stops at the first stray pixel: one misplaced letter would otherwise report each of its
        // pixels, and the box check would add little.
        return faults;
      }
    }
  // One letter a box: the first boxes hold ink, the others none, and no letter crosses a box's edge.
  const QRect comb = fields.back();
  // A QRect includes both corners, so the comb is 601 pixels wide and a box 60.1. Keeping the
  // fraction stops the error from adding up across ten boxes.
  const double cell = comb.width() / double(kCombCells);
  for (int c = 0; c < kCombCells; ++c) {
    const QRect box(int(comb.left() + c * cell) + 1, comb.top() + 1, int(cell) - 2, comb.height() - 2);
    // Compares ink with expectation in both directions. For "Zoëκč" boxes 0 to 4 must hold ink and
    // 5 to 9 must not, so two letters in one box or a skipped box both show up.
    if (inkIn(box) != (c < combLetters)) faults.push_back("letter box " + std::to_string(c) + " wrong");
    // A column one pixel wide where two boxes meet. Box 0 is left out, since its left edge is that
    // of the whole field.
    const QRect edge(int(comb.left() + c * cell), comb.top() + 2, 1, comb.height() - 4);
    if (c > 0 && inkIn(edge)) faults.push_back("ink across the edge of letter box " + std::to_string(c));
  }
  return faults;
}

// Words are looked up one at a time because a reader may set the space between them differently in
// the text it extracts.
std::vector<std::string> wordsOf(const char16_t* text) {
  std::vector<std::string> words;
  for (const QString& word : QString::fromUtf16(text).split(u' ', Qt::SkipEmptyParts)) words.push_back(word.toStdString());
  return words;
}

class FormFillRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    documenttest::ensureApplication();
    // A skip in SetUp keeps the test body from running, so the tests below can call the tools
    // without asking again.
    for (const char* tool : {"qpdf", "pdftotext", "mutool", "pdftoppm", "gs"})
      if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " not available";
  }
  testsupport::TempDir temp;
};

TEST_F(FormFillRoadsTest, EveryRoadShowsEveryScriptWholeToEveryReaderInsideItsFields) {
  const core::Bytes original = worksheet();
  // Kept under the build folder, to look at what the readers drew.
  const std::string keep = std::string(RAVAVIDIR_TEST_TMP) + "/form-fill-roads";
  std::filesystem::create_directories(keep);
  int file = 0;
  for (const Road& road : roads()) {
    for (const Names& names : kNames) {
      SCOPED_TRACE(std::string(road.what) + ", " + names.what);
      // Every combination starts from the same original bytes, so no road sees the work of
      // another. Eight roads and five sets of names give 40 files, numbered from 0.
      const core::Bytes saved = road.write(original, valuesFor(names));
      const std::string path = keep + "/road" + std::to_string(file++) + "-" + names.what + ".pdf";
      testsupport::writeBytes(path, saved);
      if (road.incremental) {
        EXPECT_TRUE(startsWith(saved, original));
      }
      EXPECT_EQ(document::testing::qpdfCheck(path, road.password), 0);

      std::vector<std::string> argv{"pdftotext", "-layout", "-f", "1", "-l", "1"};
      if (!road.password.empty()) argv.insert(argv.end(), {"-upw", road.password});
      argv.insert(argv.end(), {path, "-"});
      const std::string text = testsupport::run(argv).out;
      // Each word must appear whole: a single letter the font lacks, dropped or replaced, makes
      // the search fail.
      for (const std::string& word : wordsOf(names.full)) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;

      // Every reader draws the names where the fields are; one script is enough to place the ink.
      if (std::string(names.what) != "Mixed") continue;
      // The size counts UTF-16 units. That equals the number of letters because the words use
      // precomposed characters, one unit each.
      const int combLetters = static_cast<int>(QString::fromUtf16(names.comb).size());
      for (const Renderer& renderer : renderers()) {
        const std::string out = path + "." + renderer.tool + ".png";
        testsupport::run(renderer.argv(path, out, road.password));
        const QImage image(QString::fromStdString(out));
        // The tool's exit code is not looked at; a render that failed shows here as an image that
        // does not load, before any pixel is read.
        ASSERT_FALSE(image.isNull()) << renderer.tool;
        for (const std::string& fault : inkFaults(image.convertToFormat(QImage::Format_RGB32), combLetters))
          ADD_FAILURE() << renderer.tool << ": " << fault;
      }
    }
  }
}

std::string needAppearancesOf(const std::string& path) {
  const auto json = testsupport::run({"qpdf", "--json", "--json-key=acroform", path}).out;
  const auto at = json.find("\"needappearances\":");
  if (at == std::string::npos) return "";
  // The searched key with its quotes and colon is 18 characters long, and the value runs to the
  // next comma or brace. A space may stay in front, as in " false", so callers search the result
  // instead of comparing it. A missing key gives an empty string.
  return json.substr(at + 18, json.find_first_of(",}", at) - at - 18);
}

TEST_F(FormFillRoadsTest, AFormThatAskedForAppearancesNoLongerDoesOnceEveryValueShows) {
  // Readers that obey the flag draw the fields again from /DA, in a font without these letters.
  const core::Bytes original = worksheet({.needAppearances = true});
  const std::string before = temp.file("asking.pdf");
  testsupport::writeBytes(before, original);
  // Makes sure the flag is really set and readable in the unsaved file, so that the "false" found
  // later is the work of the save.
  ASSERT_NE(needAppearancesOf(before).find("true"), std::string::npos);

  const Names& greek = kNames[1];
  // One road with form values alone and one with a page edit on top: the flag has to be cleared in
  // both.
  for (const Road& road : {roads()[0], roads()[1]}) {
    SCOPED_TRACE(road.what);
    const std::string path = temp.file(std::string(road.what) + ".pdf");
    testsupport::writeBytes(path, road.write(original, valuesFor(greek)));
    EXPECT_NE(needAppearancesOf(path).find("false"), std::string::npos);
    const std::string text = testsupport::run({"pdftotext", "-layout", path, "-"}).out;
    for (const std::string& word : wordsOf(greek.full)) EXPECT_NE(text.find(word), std::string::npos) << text;
  }
}

TEST_F(FormFillRoadsTest, AValuedFieldLeftWithoutAnAppearanceKeepsTheFormAsking) {
  // The orphan field has a value but no place on a page, so no appearance can be made for it. As
  // long as such a field exists, the flag has to stay, even though the field filled here is drawn.
  const core::Bytes original = worksheet({.needAppearances = true, .orphanValue = true});
  const auto document = PDFFileDocument::initWithData(original);
  forms::FieldValues values;
  values[QStringLiteral("Standard")] = QStringLiteral("Ada Lovelace");
  document->mergeFieldValues(values);
  const std::string path = temp.file("kept.pdf");
  testsupport::writeBytes(path, documenttest::saveOnWorker(*document));
  EXPECT_NE(needAppearancesOf(path).find("true"), std::string::npos);
}

}  // namespace
