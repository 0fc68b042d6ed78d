/*
 * Writes appearance streams for text widgets whose value the usual WinAnsi appearance cannot show.
 * The value is split between an optional standard face (/F0, one-byte codes) and an embedded face
 * (/U1, two-byte glyph ids), measured, laid out as a comb, a single line or wrapped lines, and
 * stored as the widget's normal appearance. The glyphs used are collected on the way and passed to
 * the subsetter at the end. A hook on the widget class starts this when a text appearance is made,
 * and then settles the form's NeedAppearances flag.
 */
#include "forms/UnicodeFieldAppearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "forms/DrawingFonts.h"
#include "forms/GlyphCoverage.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"
#include "forms/WidgetAppearance.h"
#include "platform/core/Numbers.h"
#include "platform/gfx/FontSubsetter.h"
#include "platform/gfx/GlyphUsage.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/AppearanceStream.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "platform/text/FontService.h"
#include "platform/text/Unicode.h"

namespace forms {
namespace {

// Multiline is bit position 13 of a text field's /Ff, counted from 1, hence the shift by 12.
constexpr long long kMultilineFlag = 1LL << 12;
// Points kept free at each side: a box 100 wide leaves 96 for text.
constexpr double kPadding = 2;
// Baseline distance as a multiple of the font's extent: an extent of 10 points gives steps of
// 11.5.
constexpr double kLineSpacing = 1.15;
constexpr double kLargestAutomaticSize = 12;

constexpr std::array<const char*, 12> kLatinStandardFonts{
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};

bool isLineBreak(char32_t c) { return c == '\n' || c == '\r'; }

// One face of the appearance: its resource name and how it measures and encodes a character.
struct Face {
  mupdf::FontRef font;
  bool simple = false;  // WinAnsi codes; otherwise two-byte glyph ids
  // In units of the font size, with the descender negative below the baseline; makeFace replaces
  // both defaults with the font's own numbers.
  double ascender = 0.8, descender = -0.2;

  // Gives 0, the missing-glyph id, when the font has no glyph for the character.
  int glyph(char32_t c) const {
    fz_font* f = font.get();
    return mupdf::guarded([&](fz_context* ctx) { return fz_encode_character(ctx, f, int(c)); });
  }
  // A fraction of the font size, so Setter multiplies it by its size to get points.
  double advance(char32_t c) const {
    fz_font* f = font.get();
    const int g = glyph(c);
    return mupdf::guarded([&](fz_context* ctx) { return double(fz_advance_glyph(ctx, f, g, 0)); });
  }
};

Face makeFace(mupdf::FontRef font, bool simple) {
  Face face{std::move(font), simple};
  fz_font* f = face.font.get();
  face.ascender = mupdf::guarded([&](fz_context* ctx) { return double(fz_font_ascender(ctx, f)); });
  face.descender = mupdf::guarded([&](fz_context* ctx) { return double(fz_font_descender(ctx, f)); });
  return face;
}

// A piece of one line drawn in one face.
struct Piece {
  bool unicode;
  std::u32string text;
};

// The width is in points at the size of the Setter that built the line, so a line must not be
// shown at another size.
struct Line {
  std::vector<Piece> pieces;
  double width = 0;
};

// Chooses a face for each character and measures text at one fixed size. Measuring and splitting
// both go through usesStandard, so the widths used for layout belong to the faces that are later
// drawn.
class Setter {
 public:
  Setter(std::optional<Face> standard, Face unicode, double size)
      : standard_(std::move(standard)), unicode_(std::move(unicode)), size_(size) {}

  // The lookup gives a negative number for a character outside Windows-1252. Without a standard
  // face everything goes to the Unicode face.
  bool usesStandard(char32_t c) const { return standard_ && fz_windows_1252_from_unicode(int(c)) >= 0; }
  const Face& faceFor(char32_t c) const { return usesStandard(c) ? *standard_ : unicode_; }
  double advance(char32_t c) const { return faceFor(c).advance(c) * size_; }
  double width(const std::u32string& s) const {
    double w = 0;
    for (char32_t c : s) w += advance(c);
    return w;
  }
  // The face whose ascender and descender set the line height and baseline for both faces.
  const Face& primary() const { return standard_ ? *standard_ : unicode_; }
  const Face& unicode() const { return unicode_; }
  bool hasStandard() const { return standard_.has_value(); }

  Line line(const std::u32string& s) const {
    Line l;
    for (char32_t c : s) {
      const bool u = !usesStandard(c);
      // A new piece starts only where the face changes: with a standard face, "añжb" becomes "añ",
      // "ж" and "b".
      if (l.pieces.empty() || l.pieces.back().unicode != u) l.pieces.push_back({u, {}});
      l.pieces.back().text.push_back(c);
    }
    l.width = width(s);
    return l;
  }

  // Greedy word wrap within `available` points; explicit line breaks always break.
  std::vector<Line> wrap(const std::u32string& text, double available, bool multiline) const {
    std::vector<std::u32string> paragraphs(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!isLineBreak(text[i])) {
        paragraphs.back().push_back(text[i]);
      } else if (multiline) {
        // CR LF counts as one break; without the skip it would add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        paragraphs.emplace_back();
      } else {
        paragraphs.back().push_back(' ');
      }
    }
    std::vector<Line> lines;
    for (const auto& p : paragraphs) {
      if (!multiline) {
        lines.push_back(line(p));
        continue;
      }
      std::u32string current;
      std::size_t i = 0;
      // The bound includes p.size(), so an empty paragraph still makes one pass and ends as one
      // empty line, which keeps blank lines in the text.
      while (i <= p.size()) {
        const std::size_t end = std::min(p.find(U' ', i), p.size());
        const std::u32string word = p.substr(i, end - i);
        const std::u32string candidate = current.empty() ? word : current + U" " + word;
        // A word wider than the box is not split: with nothing before it, it is taken whole and
        // runs over the edge.
        if (!current.empty() && width(candidate) > available) {
          lines.push_back(line(current));
          current = word;
        } else {
          current = candidate;
        }
        i = end + 1;
      }
      lines.push_back(line(current));
    }
    return lines;
  }

 private:
  std::optional<Face> standard_;
  Face unicode_;
  double size_;
};

std::string num(double v) { return core::formatNumber(v); }

// Expects only characters that have a WinAnsi code, which usesStandard ensures for standard
// pieces. Codes outside printable ASCII are written in octal, so é (0xE9) becomes \351 and the
// operators stay plain text.
std::string winAnsiString(const std::u32string& text) {
  std::string out = "(";
  for (char32_t c : text) {
    const int byte = fz_windows_1252_from_unicode(int(c));
    // Parentheses and the backslash have a meaning inside a PDF string and need a backslash before
    // them.
    if (byte == '(' || byte == ')' || byte == '\\') out += '\\';
    if (byte < 32 || byte > 126) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", byte & 0xFF);
      out += octal;
    } else {
      out += char(byte);
    }
  }
  return out + ")";
}

std::string glyphString(const Face& face, const std::u32string& text, gfx::GlyphUsage& usage) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "<";
  for (char32_t c : text) {
    // Each glyph id becomes four hex digits, high byte first: glyph 300 is written 012C. Noting it
    // in usage matters as much as writing it, since the subsetter is told of the glyphs through
    // usage.
    const int g = face.glyph(c) & 0xFFFF;
    usage.note(face.font.get(), g, int(c));
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(g >> shift) & 15];
  }
  return out + ">";
}

// The box's own size turned by the widget's rotation, and the matrix that turns it back onto the /Rect.
// The sizes are rounded to single precision as the /Rect they came from.
gfx::Affine rotationMatrix(int rotation, double w, double h) {
  switch (rotation) {
    // For w = 100 and h = 20, (x, y) goes to (20 - y, x): the corner (0, 0) lands on (20, 0) and
    // (100, 20) on (0, 100), which fills a /Rect 20 wide and 100 high.
    case 90: return {0, 1, -1, 0, float(h), 0};
    case 180: return {-1, 0, 0, -1, float(w), float(h)};
    case 270: return {0, -1, 1, 0, 0, float(w)};
    default: return gfx::Affine::identity();
  }
}

// /Ff can be inherited, so the nearest dictionary that has it wins. The limit of eight levels also
// ends the walk when /Parent links form a loop.
long long fieldFlags(pdf_obj* widget) {
  pdf_obj* d = widget;
  for (int depth = 0; d && depth < 8; ++depth, d = pdfobjects::get(d, "Parent"))
    if (const auto flags = pdfobjects::integer(pdfobjects::get(d, "Ff"))) return *flags;
  return 0;
}

std::optional<Face> standardFace(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  const std::string n = name->toStdString();
  // Only an exact name counts; other names give no standard face, and the whole value is then set
  // in the Unicode face.
  if (std::find_if(kLatinStandardFonts.begin(), kLatinStandardFonts.end(), [&](const char* s) { return n == s; }) ==
      kLatinStandardFonts.end())
    return std::nullopt;
  return makeFace(mupdf::FontRef::adopt(mupdf::guarded([&](fz_context* ctx) { return fz_new_base14_font(ctx, n.c_str()); })),
                  true);
}

bool writable(const text::Font& font) { return pdf_font_writing_supported(font.face().fzFont()) != 0; }

// A face that can be embedded and covers the characters: the field's own font when it does, else the
// system's fixed sans face.
Face unicodeFace(const std::optional<QString>& name, const QString& characters) {
  if (name) {
    if (auto font = DocumentFont::drawingFont(name->toStdString(), characters, 12); font && writable(*font))
      return makeFace(font->fzFont(), false);
  }
  return makeFace(text::FontService::systemFont(12).fzFont(), false);
}

// Runs MuPDF's pending appearance synthesis of the widget (asked for first when `resynthesize`).
void updateLiveWidget(pdf::Widget& widget, bool resynthesize) {
  pdf_page* live = widget.page() ? widget.page()->livePage() : nullptr;
  if (!live) return;
  const int number = widget.objectNumber();
  mupdf::guarded([&](fz_context* ctx) {
    for (pdf_annot* a = pdf_first_widget(ctx, live); a; a = pdf_next_widget(ctx, a)) {
      // The live page has its own widget handles, so the one that stands for this widget is found
      // by object number.
      if (pdf_to_num(ctx, pdf_annot_obj(ctx, a)) != number) continue;
      if (resynthesize) pdf_annot_request_resynthesis(ctx, a);
      pdf_update_annot(ctx, a);
    }
  });
}

}  // namespace

// Gives the text and choice widgets real appearances, then clears the flag that asks for them to
// be regenerated. The flag goes last: cleared earlier, widgets not yet reached could keep outdated
// streams with nothing left to ask for new ones.
void settleNeedAppearances(pdf::Document& document) {
  pdf_obj* form = pdfobjects::get(platform::catalog(document), "AcroForm");
  pdf_obj* flag = pdfobjects::get(form, "NeedAppearances");
  const bool needed = mupdf::guarded([&](fz_context* ctx) { return pdf_to_bool(ctx, flag) != 0; });
  if (!needed) return;
  for (int p = 0, pages = document.pageCount(); p < pages; ++p) {
    const auto page = document.page(p);
    if (!page) continue;
    for (const auto& annotation : page->annotations().all()) {
      auto widget = std::dynamic_pointer_cast<pdf::Widget>(annotation);
      if (!widget) continue;
      const auto type = widget->fieldType();
      if (type != pdf::Widget::FieldType::text && type != pdf::Widget::FieldType::choice) continue;
      const QString value = QString::fromStdString(widget->stringValue().value_or(std::string()));
      // Only text fields get the Unicode appearance; choice fields go to MuPDF's synthesis
      // whatever their value.
      if (type == pdf::Widget::FieldType::text && needsUnicodeAppearance(*widget, value))
        writeUnicodeAppearance(*widget);
      else
        updateLiveWidget(*widget, true);
    }
  }
  mupdf::guarded([&](fz_context* ctx) { pdf_dict_puts(ctx, form, "NeedAppearances", PDF_FALSE); });
}

bool encodableInStandardFont(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char32_t c = text::codePointAt(text, i);
    // A character above U+FFFF takes two UTF-16 units, so its second half is stepped over.
    if (c > 0xFFFF) ++i;
    if (!isLineBreak(c) && fz_windows_1252_from_unicode(int(c)) < 0) return false;
  }
  return true;
}

bool needsUnicodeAppearance(const pdf::Widget& widget, QStringView value) {
  if (value.isEmpty()) return false;
  if (!encodableInStandardFont(value)) return true;
  // Comb fields switch as soon as one character lies past "~", even one such as é that WinAnsi can
  // encode.
  if (widget.hasComb() && std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() > 0x7E; }))
    return true;
  // A font of the file's own may be a subset without some of the value's letters.
  const std::optional<QString> name = DocumentFont::widgetAppearance(widget).name;
  // The value is known to be encodable here, so a standard font, or no named font, needs nothing
  // more.
  if (!name || standardFace(name)) return false;
  QString inked;
  // Spaces leave no ink, so a font without a glyph for them is not ruled out.
  for (QChar c : value)
    if (!c.isSpace()) inked += c;
  return !DocumentFont::drawingFont(name->toStdString(), inked, 12);
}

// Installs the hook that runs when a widget's text appearance is made. Values that need no Unicode
// appearance return at once, leaving both the widget and the NeedAppearances flag untouched.
void useOwnTextAppearances() {
  pdf::Widget::setTextAppearanceMaker([](pdf::Widget& widget) {
    const QString value = QString::fromStdString(widget.stringValue().value_or(std::string()));
    if (!needsUnicodeAppearance(widget, value)) return;
    writeUnicodeAppearance(widget);
    if (const auto page = widget.page())
      if (pdf::Document* document = page->document()) settleNeedAppearances(*document);
  });
}

// Works in an upright box that starts at (0, 0) and leaves the widget's rotation to the form's
// matrix. The order is: choose faces, fix the size, write the operators while collecting glyphs,
// add the fonts to the document, then store the stream. Does nothing for a widget that has no
// placement on a page.
void writeUnicodeAppearance(pdf::Widget& widget) {
  const auto placement = platform::placementOf(widget);
  if (!placement) return;
  pdf_document* doc = placement->document->pdfDocument();
  const QString value = QString::fromStdString(widget.stringValue().value_or(std::string()));
  const DocumentFont::Appearance look = DocumentFont::widgetAppearance(widget);
  const std::u32string text = value.toStdU32String();

  std::optional<Face> standard = standardFace(look.name);
  // What the Unicode face must cover: for "aж" in Helvetica only "ж", but both letters when there
  // is no standard face. Line breaks are never drawn and are left out.
  QString others;
  for (char32_t c : text)
    if (!isLineBreak(c) && (!standard || fz_windows_1252_from_unicode(int(c)) < 0)) others += QString::fromUcs4(&c, 1);
  Face unicode = unicodeFace(look.name, others);

  const gfx::Rect rect = platform::bounds(widget);
  const int rotation = look.rotation.value_or(0);
  // A quarter turn swaps the sides, so that text is laid out along the direction it reads.
  const bool turned = rotation == 90 || rotation == 270;
  const double w = turned ? rect.height : rect.width;
  const double h = turned ? rect.width : rect.height;
  const bool multiline = (fieldFlags(widget.object()) & kMultilineFlag) != 0;
  // Cells need a maximum length of at least 2, which also keeps the division by maxLength below
  // away from zero.
  const bool comb = look.comb.value_or(false) && look.maxLength.value_or(0) >= 2 && !multiline;
  const double available = std::max(1.0, w - 2 * kPadding);

  // Automatic size: the largest that lets a single line fill the height and every line fit the width.
  double size = look.size.value_or(0);
  if (!(size > 0)) {
    // Size 1 makes the probe's widths plain factors. With h = 20, an extent of 1 and a text 10
    // wide in 96 points, the height allows 16, the cap makes it 12 and the width brings it to 9.6.
    const Setter probe(standard, unicode, 1);
    const double extent = std::max(0.1, probe.primary().ascender - probe.primary().descender);
    size = std::min(kLargestAutomaticSize, (h - 2 * kPadding) / extent);
    // Multiline text wraps and comb characters have their own cells, so the whole text's width
    // limits neither.
    if (!multiline && !comb) {
      const double one = probe.width(text);
      if (one > 0) size = std::min(size, available / one);
    }
    // A box lower than its padding would otherwise give a zero or negative size.
    size = std::max(size, 1.0);
  }
  const Setter setter(standard, unicode, size);
  const Face& primary = setter.primary();
  const double extent = (primary.ascender - primary.descender) * size;

  std::string ops = "/Tx BMC q\n";
  if (look.backgroundRed && look.backgroundGreen && look.backgroundBlue)
    ops += num(*look.backgroundRed) + " " + num(*look.backgroundGreen) + " " + num(*look.backgroundBlue) + " rg 0 0 " +
           num(w) + " " + num(h) + " re f\n";
  // The one-point line runs half a point inside the edge, so its full thickness stays in the box.
  if (look.borderRed && look.borderGreen && look.borderBlue)
    ops += num(*look.borderRed) + " " + num(*look.borderGreen) + " " + num(*look.borderBlue) + " RG 1 w 0.5 0.5 " +
           num(w - 1) + " " + num(h - 1) + " re S\n";
  // Text is clipped one point inside the box, clear of the border; the sizes are held at zero for
  // tiny boxes.
  ops += "1 1 " + num(std::max(0.0, w - 2)) + " " + num(std::max(0.0, h - 2)) + " re W n\nBT\n";
  ops += num(look.red.value_or(0)) + " " + num(look.green.value_or(0)) + " " + num(look.blue.value_or(0)) + " rg\n";

  gfx::GlyphUsage usage;
  auto show = [&](const Line& line, double x, double y) {
    for (const Piece& piece : line.pieces) {
      // Each piece sets an absolute text matrix, so its position depends on the measured x and not
      // on where the previous Tj ended.
      ops += std::string(piece.unicode ? "/U1 " : "/F0 ") + num(size) + " Tf 1 0 0 1 " + num(x) + " " + num(y) + " Tm " +
             (piece.unicode ? glyphString(unicode, piece.text, usage) : winAnsiString(piece.text)) + " Tj\n";
      x += setter.width(piece.text);
    }
  };
  const auto alignment = look.alignment.value_or(DocumentFont::Alignment::left);
  auto startX = [&](double lineWidth) {
    if (alignment == DocumentFont::Alignment::center) return kPadding + (available - lineWidth) / 2;
    if (alignment == DocumentFont::Alignment::right) return kPadding + available - lineWidth;
    return kPadding;
  };
  if (comb) {
    const double cell = w / *look.maxLength;
    const double y = (h - extent) / 2 - primary.descender * size;
    // Clusters keep a letter and its combining marks in one cell; those beyond maxLength are not
    // drawn.
    const QStringList characters = text::graphemeClusters(value);
    for (qsizetype i = 0; i < characters.size() && i < *look.maxLength; ++i) {
      // With cells 20 wide, a character 6 wide in the second cell starts at 20 + 7 = 27.
      const Line one = setter.line(characters[i].toStdU32String());
      show(one, cell * double(i) + (cell - one.width) / 2, y);
    }
  } else {
    const std::vector<Line> lines = setter.wrap(text, available, multiline);
    // Multiline text hangs from the top padding, other text is centred: h = 20, size 10, ascender
    // 0.8 and descender -0.2 put the baseline at 5 + 2 = 7.
    double y = multiline ? h - kPadding - primary.ascender * size : (h - extent) / 2 - primary.descender * size;
    for (const Line& line : lines) {
      show(line, startX(line.width), y);
      y -= extent * kLineSpacing;
    }
  }
  ops += "ET Q EMC\n";

  pdf::AppearanceForm form;
  form.box = {0, 0, float(w), float(h)};
  form.matrix = rotationMatrix(rotation, w, h);
  form.operators = ops;
  // /F0 appears in the operators only when a standard face exists, so the resource is added under
  // the same condition. Its Latin encoding has to match the codes winAnsiString writes.
  if (standard) {
    fz_font* f = standard->font.get();
    form.fonts.emplace_back("F0", mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) {
                              return pdf_add_simple_font(ctx, doc, f, PDF_SIMPLE_ENCODING_LATIN);
                            })));
  }
  fz_font* u = unicode.font.get();
  // A CID font takes the two-byte glyph ids that glyphString writes; a simple font would read them
  // as separate one-byte codes.
  form.fonts.emplace_back("U1", mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) {
                            return pdf_add_cid_font(ctx, doc, u);
                          })));

  // A pending synthesis of MuPDF's own would replace this appearance later: let it run first.
  updateLiveWidget(widget, false);
  pdf::setNormalAppearance(doc, widget.object(), form);

  // The face's one subset in this document (shared with text boxes and other values) gets these glyphs too.
  gfx::subsetEmbeddedFonts(doc, usage);
}

}  // namespace forms
