// The real forms of the shared corpus, read by this program and by independent tools: replayed appearance
// text against the field values and MuPDF's own text positions, widget appearances and the form index
// against `qpdf --json`, and values written through the index against pdftotext and qpdf after saving.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include <QStringList>

#include "FormFixture.h"
#include "QpdfJson.h"
#include "forms/AppearanceReplay.h"
#include "forms/AppearanceStreams.h"
#include "forms/DefaultAppearance.h"
#include "forms/FieldOrder.h"
#include "forms/FieldValueWriting.h"
#include "forms/FontNames.h"
#include "forms/FormIndex.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"
#include "forms/ReplayFonts.h"
#include "forms/WidgetAppearance.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/TestSupport.h"

namespace forms {
namespace {

using formstest::QpdfJson;

// One form as seen from both sides: the document opened by this program and qpdf's JSON for the
// same file on disk, with the password that both were given.
struct CorpusForm {
  std::string name;
  std::string path;
  std::string password;
  std::shared_ptr<pdf::Document> document;
  QpdfJson json;
};

// Returns an empty list when the corpus or qpdf is missing. The tests assert that the list isn't
// empty, so they cannot pass without having compared anything.
std::vector<CorpusForm> corpusForms() {
  std::vector<CorpusForm> forms;
  if (!testsupport::corpusDir() || !testsupport::haveTool("qpdf")) return forms;
  std::map<std::string, std::string> passwords;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) passwords[row.at("file")] = row.at("user_password");
  std::set<std::string> names;
  for (const auto& row : testsupport::readTable("FIELDS.tsv")) names.insert(row.at("file"));
  for (const std::string& name : names) {
    const std::string path = testsupport::corpusFile(name);
    std::shared_ptr<pdf::Document> document;
    try {
      document = pdf::Document::open(testsupport::readBytes(path));
    } catch (const std::exception&) {
      continue;  // a damaged file MuPDF cannot open has nothing to compare
    }
    const std::string password = passwords.count(name) ? passwords[name] : "";
    if (document->isLocked() && !document->unlock(password)) continue;
    auto json = QpdfJson::read(path, password);
    // A file that qpdf cannot read, or in which it finds no fields, offers nothing to compare
    // against.
    if (!json || json->fields().isEmpty()) continue;
    forms.push_back({name, path, password, document, std::move(*json)});
  }
  return forms;
}

// Generation 0 is assumed: object 12 becomes "12 0 R", the form in which qpdf's JSON names its
// objects.
QString refOf(int objectNumber) { return QStringLiteral("%1 0 R").arg(objectNumber); }

// The field dictionary chain qpdf shows for an annotation: itself and up to seven parents.
std::vector<QJsonObject> chainOf(const QpdfJson& json, int objectNumber) {
  // The widget's own dictionary comes first and its ancestors follow, which is the order nearest()
  // relies on. The limit of 8 entries also ends the walk when /Parent links form a loop.
  std::vector<QJsonObject> chain{json.dictionary(refOf(objectNumber))};
  while (chain.size() < 8 && json.get(chain.back(), "/Parent").isObject()) chain.push_back(json.getDictionary(chain.back(), "/Parent"));
  return chain;
}

// Models PDF inheritance: the first dictionary that has the key decides, even if an ancestor has
// it too. Undefined means that no dictionary in the chain has it, and callers then turn to the
// form's own entry or a default.
QJsonValue nearest(const QpdfJson& json, const std::vector<QJsonObject>& chain, const QString& key) {
  for (const auto& d : chain)
    if (d.contains(key)) return json.get(d, key);
  return QJsonValue(QJsonValue::Undefined);
}

// The field of the form's tree that lists the widget among its /Kids (for a widget without /Parent).
std::optional<QJsonObject> listingField(const QpdfJson& json, const QString& widget) {
  const QJsonObject form = json.getDictionary(json.getDictionary(json.trailer(), "/Root"), "/AcroForm");
  // An explicit stack of fields still to visit, each with its depth, replaces recursion.
  std::vector<std::pair<QJsonValue, int>> pending;
  for (const auto& f : form.value("/Fields").toArray()) pending.emplace_back(f, 0);
  while (!pending.empty()) {
    // This has to be a copy, because pop_back destroys the stack's element while the reference is
    // still needed.
    auto [reference, depth] = pending.back();
    pending.pop_back();
    // The depth limit ends the walk when /Kids lead back to an ancestor. Entries written directly
    // instead of as references are passed over.
    if (!QpdfJson::isReference(reference) || depth > 32) continue;
    const QJsonObject field = json.dictionary(reference.toString());
    for (const auto& kid : field.value("/Kids").toArray()) {
      // Only /Kids are compared, so a widget that stands directly in /Fields has no listing field
      // and the search ends with nullopt.
      if (kid.toString() == widget) return field;
      pending.emplace_back(kid, depth + 1);
    }
  }
  return std::nullopt;
}

QString partialName(const QpdfJson& json, int objectNumber) {
  // A chain of one means the widget has no /Parent. The field that lists it is then added behind
  // it, so the widget's own /T still wins over that field's.
  auto chain = chainOf(json, objectNumber);
  if (chain.size() == 1)
    if (auto field = listingField(json, refOf(objectNumber))) chain.push_back(*field);
  return QpdfJson::text(nearest(json, chain, "/T")).value_or(QString()).trimmed();
}

// Derives the kind from qpdf's raw type and flags, independently of the index. For buttons, 1 <<
// 15 is the radio flag and 1 << 16 the push button flag: flags of 32768 give radio, and flags of 0
// give checkbox. A push button would also come out as checkbox, so the name comparison filters
// those out itself.
FormFieldItem::Kind kindOf(const QJsonObject& field) {
  const QString type = field.value("fieldtype").toString();
  const qint64 flags = field.value("fieldflags").toInteger();
  if (type == "/Tx") return FormFieldItem::Kind::text;
  if (type == "/Ch") return FormFieldItem::Kind::choice;
  if (type == "/Sig") return FormFieldItem::Kind::signature;
  if (type == "/Btn") return (flags & (1 << 15)) && !(flags & (1 << 16)) ? FormFieldItem::Kind::radio : FormFieldItem::Kind::checkbox;
  return FormFieldItem::Kind::unknown;
}

// Keyed by the widget's object number, taken from the front of "12 0 R", because that number is
// what the program's widgets can be matched on. A field with several widgets has one entry per
// widget.
std::map<int, QJsonObject> fieldsByWidget(const QpdfJson& json) {
  std::map<int, QJsonObject> byWidget;
  for (const auto& value : json.fields()) {
    const QJsonObject field = value.toObject();
    const QString annotation = field.value("annotation").toObject().value("object").toString();
    byWidget[annotation.section(' ', 0, 0).toInt()] = field;
  }
  return byWidget;
}

TEST(CorpusForms, IndexListsTheFieldsQpdfLists) {
  RAV_REQUIRE_CORPUS();
  const auto forms = corpusForms();
  ASSERT_FALSE(forms.empty());
  int compared = 0;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const FormIndex index = buildFormIndex(*form.document);
    const auto qpdfFields = fieldsByWidget(form.json);
    // Sets, because the widgets of one field share a name and the index lists that name once.
    std::set<std::string> expectedNames;
    for (const auto& [widget, field] : qpdfFields) {
      // Push buttons hold no value and are not listed.
      if (field.value("fieldtype").toString() == "/Btn" && (field.value("fieldflags").toInteger() & (1 << 16))) continue;
      const QString name = partialName(form.json, widget);
      // Widgets without any name are left out here. The matching step on the index's side is to
      // leave out the names that begin with "Field ".
      if (!name.isEmpty()) expectedNames.insert(name.toStdString());
    }
    std::set<std::string> names;
    for (const auto& item : index.items)
      if (!item.name.startsWith("Field ")) names.insert(item.name.toStdString());
    // Equality works in both directions: a field the index misses fails just as a field it invents
    // does.
    EXPECT_EQ(names, expectedNames);
    EXPECT_TRUE(std::is_sorted(index.items.begin(), index.items.end(), fieldOrder));
    for (const auto& item : index.items) {
      SCOPED_TRACE(item.name.toStdString());
      // The field's first widget stands for the whole item when looking up qpdf's record.
      const auto& first = index.widgetsByName.at(item.name).front();
      const auto field = qpdfFields.find(first->objectNumber());
      if (field == qpdfFields.end()) continue;  // a widget the form's field tree does not reach
      EXPECT_EQ(item.kind, kindOf(field->second));
      // Bit 0 of the field flags is ReadOnly.
      EXPECT_EQ(item.readOnly, (field->second.value("fieldflags").toInteger() & 1) != 0);
      if (item.kind == FormFieldItem::Kind::choice) {
        // qpdf lists no choices for a widget whose /Opt sits on its parent field: read the chain.
        std::vector<std::string> choices, listed;
        const QJsonValue options = nearest(form.json, chainOf(form.json, first->objectNumber()), "/Opt");
        for (const auto& option : options.toArray()) {
          // An option is either a plain string or a pair of export value and shown text. From
          // ["PL", "Poland"] the second is taken, because the index lists what the user sees.
          const QJsonValue shown = option.isArray() ? option.toArray().at(1) : option;
          choices.push_back(QpdfJson::text(shown).value_or(QString()).toStdString());
        }
        for (const auto& c : item.choices) listed.push_back(c.toStdString());
        // The lists are compared as vectors, so the order of the choices has to agree too.
        EXPECT_EQ(listed, choices);
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
  std::cout << "[ corpus ] " << forms.size() << " forms, " << compared << " fields compared with qpdf\n";
}

// The /DA a widget inherits, read the plain way: the nearest /DA of its field chain, else the form's.
struct ExpectedLook {
  // An empty member means that the /DA string doesn't set that property, and the test then skips
  // the check for it.
  std::optional<QString> resource;
  std::optional<double> size;
  bool autoSize = false;
  std::optional<std::array<double, 3>> colour;
};

// Works backwards from each operator to its operands. "/Helv 12 Tf 0 g" splits into five tokens:
// Tf at index 2 gives the resource Helv and size 12, and g at index 4 gives the grey level 0 as
// the colour (0, 0, 0).
ExpectedLook parseDa(const QString& da) {
  ExpectedLook look;
  const QStringList tokens = da.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  // Runs to the end without stopping, so that the last Tf wins, as it would when the string is
  // executed.
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "Tf" && i >= 2 && tokens[i - 2].startsWith('/')) {
      look.resource = tokens[i - 2].mid(1);
      const double size = tokens[i - 1].toDouble();
      // Size 0 asks the reader to choose the size: "/Helv 0 Tf" leaves size empty and sets
      // autoSize.
      look.size = size > 0 ? std::optional<double>(size) : std::nullopt;
      look.autoSize = !(size > 0);
    }
  }
  // Searches from the end, so the last rg counts. The bound on i makes sure that three operands
  // stand before it.
  for (qsizetype i = tokens.size() - 1; i >= 0 && !look.colour; --i)
    if (tokens[i] == "rg" && i >= 3) look.colour = std::array<double, 3>{tokens[i - 3].toDouble(), tokens[i - 2].toDouble(), tokens[i - 1].toDouble()};
  // Reached with an empty colour only if no rg was found, so an rg takes precedence over a g
  // wherever the two stand. The single grey level is repeated for red, green and blue.
  for (qsizetype i = tokens.size() - 1; i >= 0 && !look.colour; --i)
    if (tokens[i] == "g" && i >= 1) look.colour = std::array<double, 3>{tokens[i - 1].toDouble(), tokens[i - 1].toDouble(), tokens[i - 1].toDouble()};
  return look;
}

// The resource's /BaseFont in the chain's /DR, then the form's /DR, then the widget's appearance resources.
std::optional<QString> baseFontOf(const QpdfJson& json, const std::vector<QJsonObject>& chain, const QJsonObject& form,
                                  const QString& resource) {
  // Candidates in order of precedence: the first one whose font entry has a /BaseFont decides.
  std::vector<QJsonObject> resources;
  for (const auto& d : chain) resources.push_back(json.getDictionary(d, "/DR"));
  resources.push_back(json.getDictionary(form, "/DR"));
  resources.push_back(json.getDictionary(json.getDictionary(json.getDictionary(chain.front(), "/AP"), "/N"), "/Resources"));
  for (const auto& r : resources) {
    // parseDa removed the slash from the resource name, while the keys in qpdf's JSON carry it, so
    // it is put back here.
    const QJsonObject font = json.getDictionary(json.getDictionary(r, "/Font"), "/" + resource);
    if (const auto base = QpdfJson::name(json.get(font, "/BaseFont"))) return base;
  }
  return std::nullopt;
}

// Takes every widget of a name instead of just the first, because the widgets of one field can
// each carry their own /DA, /Q or appearance.
TEST(CorpusForms, WidgetAppearanceAgreesWithQpdf) {
  RAV_REQUIRE_CORPUS();
  const auto forms = corpusForms();
  ASSERT_FALSE(forms.empty());
  int compared = 0;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const QJsonObject acroForm = form.json.getDictionary(form.json.getDictionary(form.json.trailer(), "/Root"), "/AcroForm");
    const FormIndex index = buildFormIndex(*form.document);
    for (const auto& [name, widgets] : index.widgetsByName) {
      for (const auto& widget : widgets) {
        SCOPED_TRACE(name.toStdString() + " object " + std::to_string(widget->objectNumber()));
        const auto chain = chainOf(form.json, widget->objectNumber());
        const DocumentFont::Appearance a = DocumentFont::widgetAppearance(*widget);
        QJsonValue da = nearest(form.json, chain, "/DA");
        // The form's own /DA is the last resort, used when neither the widget nor its ancestors
        // have one.
        if (da.isUndefined()) da = form.json.get(acroForm, "/DA");
        if (const auto daText = QpdfJson::text(da)) {
          const ExpectedLook look = parseDa(*daText);
          if (look.resource) {
            // When no resource dictionary knows the font, the resource name itself is expected as
            // the font name.
            const QString base = baseFontOf(form.json, chain, acroForm, *look.resource).value_or(*look.resource);
            // The expected name goes through the same normalizedFontName as the program uses, so
            // this checks which font was found and not how names are normalized.
            EXPECT_EQ(a.name, QString::fromStdString(DocumentFont::normalizedFontName(base.toStdString())));
          }
          EXPECT_EQ(a.explicitAutoSize, look.autoSize);
          if (look.size) {
            // ASSERT instead of EXPECT, because the next line dereferences the optional.
            ASSERT_TRUE(a.size);
            EXPECT_NEAR(*a.size, *look.size, 1e-4);
          }
          if (look.colour) {
            ASSERT_TRUE(a.red && a.green && a.blue);
            EXPECT_NEAR(*a.red, (*look.colour)[0], 1e-4);
            EXPECT_NEAR(*a.green, (*look.colour)[1], 1e-4);
            EXPECT_NEAR(*a.blue, (*look.colour)[2], 1e-4);
          }
        }
        QJsonValue q = nearest(form.json, chain, "/Q");
        if (q.isUndefined()) q = form.json.get(acroForm, "/Q");
        // A missing or non-numeric /Q counts as 0, which is left. For 0 the program may report
        // left or no alignment at all, while 1 and 2 must be reported as such.
        const int quadding = q.isDouble() ? q.toInt() : 0;
        if (quadding == 1 || quadding == 2)
          EXPECT_EQ(a.alignment, DocumentFont::alignmentFromInteger(quadding));
        else
          EXPECT_TRUE(!a.alignment || a.alignment == DocumentFont::Alignment::left);
        const QJsonValue ff = nearest(form.json, chain, "/Ff");
        if (ff.isDouble()) {
          const qint64 flags = ff.toInteger();
          // Comb (1 << 24) has no effect on a multiline (1 << 12) or password (1 << 13) field.
          // Flags of 16777216 expect comb, and 16777216 + 4096 don't.
          EXPECT_EQ(a.comb, (flags & (1 << 24)) && !(flags & (1 << 12)) && !(flags & (1 << 13)));
        } else {
          EXPECT_FALSE(a.comb);
        }
        const QJsonValue maxLength = nearest(form.json, chain, "/MaxLen");
        // A /MaxLen of zero or less is treated as no limit.
        if (maxLength.isDouble() && maxLength.toInt() > 0)
          EXPECT_EQ(a.maxLength, maxLength.toInt());
        else
          EXPECT_FALSE(a.maxLength);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
  std::cout << "[ corpus ] " << compared << " widget appearances compared with qpdf\n";
}

// --- replay against MuPDF's structured text of the same appearance ---

struct Glyph {
  char32_t character;
  gfx::Point origin;  // MuPDF page space
};

// Runs the one widget with this object number through MuPDF's structured text device and copies
// out its characters and their origins. The result is empty if the page has no such widget or its
// appearance shows no text.
std::vector<Glyph> mupdfGlyphs(pdf::Page& page, int objectNumber) {
  pdf_page* live = page.livePage();
  fz_stext_page* text = mupdf::guarded([&](fz_context* ctx) -> fz_stext_page* {
    for (pdf_annot* a = pdf_first_widget(ctx, live); a; a = pdf_next_widget(ctx, a)) {
      if (pdf_to_num(ctx, pdf_annot_obj(ctx, a)) != objectNumber) continue;
      fz_stext_page* st = fz_new_stext_page(ctx, fz_infinite_rect);
      fz_device* dev = fz_new_stext_device(ctx, st, nullptr);
      pdf_run_annot(ctx, a, dev, fz_identity, nullptr);
      // Closing completes the text page, so it has to come before the device is dropped.
      fz_close_device(ctx, dev);
      fz_drop_device(ctx, dev);
      // The text page outlives the guarded call. The code below owns it and drops it once the
      // glyphs are copied.
      return st;
    }
    return nullptr;
  });
  std::vector<Glyph> glyphs;
  if (!text) return glyphs;
  for (fz_stext_block* b = text->first_block; b; b = b->next) {
    // The block's content is a union, and u.t is valid for text blocks alone.
    if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* l = b->u.t.first_line; l; l = l->next)
      for (fz_stext_char* c = l->first_char; c; c = c->next)
        if (c->size > 0) glyphs.push_back({char32_t(c->c), {c->origin.x, c->origin.y}});  // size 0 shows nothing
  }
  fz_drop_stext_page(mupdf::context(), text);
  return glyphs;
}

// Checks two things for each text widget: the replayed runs joined together spell the field's
// value, and each run starts where MuPDF draws its first character.
TEST(CorpusForms, ReplayGivesTheValueWhereMuPdfDrawsIt) {
  RAV_REQUIRE_CORPUS();
  const auto forms = corpusForms();
  ASSERT_FALSE(forms.empty());
  int widgetsCompared = 0, runsPlaced = 0, emptyAppearances = 0;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const FormIndex index = buildFormIndex(*form.document);
    for (const auto& [name, widgets] : index.widgetsByName) {
      for (const auto& widget : widgets) {
        if (widget->fieldType() != pdf::Widget::FieldType::text) continue;
        SCOPED_TRACE(name.toStdString());
        const auto page = widget->page();
        const gfx::Rect bounds = platform::bounds(*widget);
        // The appearance is looked up by the widget's rectangle among the page's annotations.
        // Widgets for which no stream is found are passed over.
        const auto stream = AppearanceReplay::appearanceStream(pdfobjects::get(page->object(), "Annots"), bounds);
        if (!stream) continue;
        const auto runs = AppearanceReplay::replay(stream->source, AppearanceReplay::fontWidthTables(stream->resources));
        const auto glyphs = mupdfGlyphs(*page, widget->objectNumber());
        // Both sides have to be empty. If only one of them finds text, the comparison below goes
        // ahead.
        if (runs.empty() && glyphs.empty()) {
          // "/Tx BMC EMC", or text at size 0: the file leaves drawing the value to the reader.
          ++emptyAppearances;
          continue;
        }
        QString joined;
        for (const auto& run : runs) joined += run.text;
        QString value = QString::fromStdString(widget->stringValue().value_or(""));
        // Line breaks in a value show up as separate runs, not as characters, so they are removed
        // before comparing with the joined runs.
        value.remove('\r').remove('\n');
        EXPECT_EQ(joined.toStdString(), value.toStdString());
        ++widgetsCompared;
        // Where the stream's point lands on the page: its box through its matrix, fitted to the widget.
        const gfx::Rect t = stream->matrix.apply(stream->bbox);
        // Scales the transformed box to the widget's rectangle: a box 100 wide in a widget 200
        // wide gives sx = 2. A box no more than 1 unit wide or high keeps the scale 1, which also
        // avoids dividing by zero.
        const double sx = t.width > 1 ? bounds.width / t.width : 1, sy = t.height > 1 ? bounds.height / t.height : 1;
        const fz_matrix toPage = gfx::toFz(page->userToPage());
        for (const auto& run : runs) {
          const gfx::Point p = stream->matrix.apply(run.origin);
          // The distance from the box's corner is scaled and then added to the widget's corner.
          // With t.minX() 0, sx 2 and bounds.minX() 100, a run at x = 5 lands at 110.
          const fz_point user{float(bounds.minX() + (p.x - t.minX()) * sx), float(bounds.minY() + (p.y - t.minY()) * sy)};
          // MuPDF reports glyphs in its own page space, so the user space point has to be
          // converted before distances mean anything.
          const fz_point expected = fz_transform_point(user, toPage);
          // Converted to UCS-4 so that a character outside the BMP is compared whole and not as
          // half a surrogate pair.
          const char32_t first = run.text.toUcs4().value(0);
          // Stays this large if MuPDF drew no such character, which fails the check below. If the
          // letter occurs several times, the nearest one counts.
          double best = 1e9;
          for (const Glyph& g : glyphs)
            if (g.character == first) best = std::min(best, std::hypot(g.origin.x - expected.x, g.origin.y - expected.y));
          EXPECT_LE(best, 0.5) << "run \"" << run.text.toStdString() << "\"";
          ++runsPlaced;
        }
      }
    }
  }
  EXPECT_GT(widgetsCompared, 20);
  std::cout << "[ corpus ] " << widgetsCompared << " text widgets replayed, " << runsPlaced
            << " runs placed within 0.5 pt, " << emptyAppearances << " appearances that show no text\n";
}


// "José" written by a file in WinAnsi and as a hex string replays as "José", where MuPDF draws it.
TEST(ReplayAgainstMuPdf, AccentedValuesInWinAnsiAndHex) {
  formstest::FixturePdf pdf;
  const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::vector<int> widgets;
  // Three spellings of the same byte: octal 351 is 3*64 + 5*8 + 1 = 233, which is hex E9 and
  // stands for é in WinAnsi. The third string holds the raw byte itself.
  const char* contents[] = {"/Tx BMC q BT /Helv 12 Tf 0 g 2 5 Td (Jos\\351) Tj ET Q EMC",
                            "/Tx BMC q BT /Helv 12 Tf 0 g 2 5 Td <4A6F73E9> Tj ET Q EMC",
                            "/Tx BMC q BT /Helv 12 Tf 0 g 2 5 Td (Jos\xE9) Tj ET Q EMC"};
  for (int i = 0; i < 3; ++i) {
    // The /BBox has the same size as each widget's /Rect, 200 by 20, so the appearance is drawn
    // unscaled and the expected positions below need no scale factor.
    const int ap = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv " +
                                     formstest::ref(font) + " >> >>",
                                 core::bytesOf(contents[i]));
    // The widgets sit at y = 100, 140 and 180, each 20 high. They don't overlap, so a lookup by
    // rectangle can tell them apart.
    const std::string y = std::to_string(100 + 40 * i);
    widgets.push_back(pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name" + std::to_string(i) +
                              ") /V (Jos\\351) /DA (/Helv 12 Tf 0 g) /Rect [100 " + y + " 300 " + std::to_string(120 + 40 * i) +
                              "] /AP << /N " + formstest::ref(ap) + " >> >>"));
  }
  auto document = formstest::openDocument(formstest::formDocument(pdf, {widgets}, ""));
  const auto page = document->page(0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(contents[i]);
    const auto widget = formstest::widgetAt(*document, 0, i);
    const gfx::Rect bounds = platform::bounds(*widget);
    const auto stream = AppearanceReplay::appearanceStream(pdfobjects::get(page->object(), "Annots"), bounds);
    ASSERT_TRUE(stream);
    const auto runs = AppearanceReplay::replay(stream->source, AppearanceReplay::fontWidthTables(stream->resources));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text.toStdString(), "Jos\u00e9");
    EXPECT_EQ(widget->stringValue(), "Jos\u00e9");
    // The offsets repeat the "2 5 Td" of the streams: the first widget's text starts at (102, 105)
    // in user space.
    const fz_point expected = fz_transform_point(fz_point{float(bounds.x + 2), float(bounds.y + 5)},
                                                    gfx::toFz(page->userToPage()));
    const auto glyphs = mupdfGlyphs(*page, widget->objectNumber());
    // Four glyphs for the four letters. The test stops here otherwise, because the lines below
    // index glyphs 0 and 3.
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[3].character, U'\u00e9');
    EXPECT_NEAR(glyphs[0].origin.x, expected.x, 0.5);
    EXPECT_NEAR(glyphs[0].origin.y, expected.y, 0.5);
    // The advances put the last letter where MuPDF puts it.
    const double x = bounds.x + 2 + runs[0].advances[0] + runs[0].advances[1] + runs[0].advances[2];
    // Only x is compared, so the y passed in can be 0: on this unrotated page it has no influence
    // on x.
    EXPECT_NEAR(glyphs[3].origin.x, fz_transform_point(fz_point{float(x), 0}, gfx::toFz(page->userToPage())).x, 0.5);
  }
}

}  // namespace
}  // namespace forms
