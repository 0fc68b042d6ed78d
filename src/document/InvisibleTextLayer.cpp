/*
 * Adds text to a PDF page that can be found and selected but is not seen, each word stretched to
 * fill its box. The words are encoded for a single-byte font, measured and joined into one content
 * stream before the page is touched; then the font is entered in the page's resources and the
 * stream is placed after the page's own contents. `toUser` takes the boxes' coordinates to those
 * of the page. With no words, or no font to measure with, the page stays as it is.
 */
#include "document/InvisibleTextLayer.h"

#include <optional>

#include <QString>

#include "platform/core/Numbers.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "platform/pdf/Page.h"
#include "platform/text/Font.h"
#include "platform/text/FontService.h"

namespace document {

namespace {

// A standard font every reader has; only its widths matter, since the text is never painted.
constexpr const char* kFontResource = "RavRecognisedText";
// Both the face measured here and the /BaseFont written to the file go by this name, so that the
// computed stretch fits the widths a reader uses.
constexpr const char* kFontName = "Helvetica";

// The WinAnsiEncoding code of a character, nothing when it has none.
std::optional<unsigned char> winAnsiCode(char16_t c) {
  // In these two ranges the code equals the Unicode value. The codes between them stand for
  // characters from elsewhere in Unicode, some of which are mapped below.
  if (c >= 0x20 && c < 0x7f) return static_cast<unsigned char>(c);
  if (c >= 0xa0 && c <= 0xff) return static_cast<unsigned char>(c);
  switch (c) {
    case u'\u20ac': return 0x80;
    case u'\u2026': return 0x85;
    case u'\u2018': return 0x91;
    case u'\u2019': return 0x92;
    case u'\u201c': return 0x93;
    case u'\u201d': return 0x94;
    case u'\u2022': return 0x95;
    case u'\u2013': return 0x96;
    case u'\u2014': return 0x97;
    default: return std::nullopt;
  }
}

// The word in the font's encoding and its width at size 1 in the stand-in face of the standard font.
struct EncodedWord {
  std::string codes;
  double width = 0;
};

EncodedWord encode(const std::string& utf8, const text::Font& metrics) {
  EncodedWord word;
  const QString text = QString::fromUtf8(utf8);
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    // A character outside the basic plane is two units: the high one becomes a question mark and
    // the low one is skipped, so the pair gives one code, not two.
    if (QChar::isLowSurrogate(c)) continue;
    const std::optional<unsigned char> code = winAnsiCode(c);
    // The replacement is measured as well, so the width belongs to the codes really written.
    const char16_t shown = code ? c : u'?';
    word.codes.push_back(static_cast<char>(code.value_or('?')));
    word.width += metrics.advance(metrics.glyphForCodePoint(shown));
  }
  return word;
}

std::string literal(const std::string& codes) {
  std::string out = "(";
  for (char c : codes) {
    // Unescaped, these characters could end the string early or change the bytes after them.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

std::string number(double value) { return core::formatNumber(value, 4); }

std::string contentFor(const std::vector<PlacedWord>& words, const gfx::Affine& toUser, const text::Font& metrics) {
  // Sizes at 1 point: ascender and descender in points per point of font size.
  const double ascender = metrics.ascender(), descender = metrics.descender();
  const double lineHeight = ascender - descender;
  // Text rendering mode 3 neither fills nor strokes the glyphs.
  std::string content = "q BT 3 Tr\n";
  for (const PlacedWord& placed : words) {
    const EncodedWord word = encode(placed.text, metrics);
    const gfx::Rect box = placed.box.standardized();
    // Each of these would lead to a division by zero or a word without extent.
    if (word.codes.empty() || word.width <= 0 || box.width <= 0 || box.height <= 0 || lineHeight <= 0) continue;
    // With ascender 0.9 and descender -0.3 a box 12 high gives size 10 and a baseline 3 above its
    // lower edge. A word 4 wide at size 1 would then take 40, so a box 60 wide gives a stretch of
    // 1.5.
    const double size = box.height / lineHeight;
    const double stretch = box.width / (word.width * size);
    // Text space of the word: origin on its baseline, one unit per point of the box's size.
    const gfx::Affine wordSpace =
        gfx::Affine{size * stretch, 0, 0, size, box.minX(), box.minY() - descender * size}.concatenating(toUser);
    // The font size is 1 because the matrix carries the scale. Tm replaces the text matrix, so no
    // word depends on where the one before it ended.
    content += "/" + std::string(kFontResource) + " 1 Tf " + number(wordSpace.a) + " " + number(wordSpace.b) + " " +
               number(wordSpace.c) + " " + number(wordSpace.d) + " " + number(wordSpace.tx) + " " +
               number(wordSpace.ty) + " Tm " + literal(word.codes) + " Tj\n";
  }
  return content + "ET Q\n";
}

}  // namespace

void addInvisibleText(pdf::Page& page, const std::vector<PlacedWord>& words, const gfx::Affine& toUser) {
  if (words.empty()) return;
  const std::optional<text::Font> metrics = text::FontService::fontNamed(kFontName, 1);
  if (!metrics) return;
  const std::string content = contentFor(words, toUser, *metrics);
  pdf_obj* pageObject = page.object();
  pdf_document* doc = mupdf::guarded([&](fz_context* ctx) { return pdf_get_bound_document(ctx, pageObject); });
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* font = nullptr;
    pdf_obj* contents = nullptr;
    // Both are assigned inside fz_try and read after a possible longjmp, which fz_var makes
    // reliable.
    fz_var(font);
    fz_var(contents);
    fz_try(ctx) {
      // Resources inherited from the page tree are copied onto the page, so other pages stay as they were.
      pdf_obj* resources = pdf_dict_get(ctx, pageObject, PDF_NAME(Resources));
      if (!pdf_is_dict(ctx, resources)) {
        pdf_obj* inherited = pdf_dict_get_inheritable(ctx, pageObject, PDF_NAME(Resources));
        pdf_obj* copy = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc, 1);
        // The page takes over the reference to the copy; `resources` is only borrowed from here
        // on.
        pdf_dict_put_drop(ctx, pageObject, PDF_NAME(Resources), copy);
        resources = copy;
      }
      pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
      if (!pdf_is_dict(ctx, fonts)) fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
      font = pdf_add_new_dict(ctx, doc, 4);
      pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), kFontName);
      pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
      pdf_dict_puts(ctx, fonts, kFontResource, font);

      // The page's own streams between q and Q, then the words.
      contents = pdf_new_array(ctx, doc, 4);
      auto addStream = [&](const char* data, size_t size) {
        fz_buffer* part = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data), size);
        // The array takes over the new stream's reference. The buffer is dropped on either path,
        // and an error goes on to the outer block.
        fz_try(ctx) pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, part, nullptr, 0));
        fz_always(ctx) fz_drop_buffer(ctx, part);
        fz_catch(ctx) fz_rethrow(ctx);
      };
      // The q and Q keep a matrix or clip set by the page's own streams from shifting or cutting
      // the words. A page with two streams ends up with five entries: q, the two, Q and the words.
      addStream("q\n", 2);
      pdf_obj* existing = pdf_dict_get(ctx, pageObject, PDF_NAME(Contents));
      if (pdf_is_array(ctx, existing)) {
        for (int i = 0, n = pdf_array_len(ctx, existing); i < n; ++i) pdf_array_push(ctx, contents, pdf_array_get(ctx, existing, i));
      } else if (existing) {
        pdf_array_push(ctx, contents, existing);
      }
      addStream("\nQ\n", 3);
      addStream(content.data(), content.size());
      pdf_dict_put(ctx, pageObject, PDF_NAME(Contents), contents);
    }
    // Runs after success too: the page's dictionaries hold references of their own by then.
    fz_always(ctx) {
      pdf_drop_obj(ctx, font);
      pdf_drop_obj(ctx, contents);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  });
}

}  // namespace document
