// The appearance of a text box: its contents wrapped into the box in the /DA font, size and colour.

#include <algorithm>
#include <cstdio>

#include "platform/core/Bytes.h"
#include "platform/core/Numbers.h"
#include "platform/gfx/FontSubsetter.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/gfx/GlyphUsage.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/AppearanceBuilders.h"
#include "platform/pdf/AppearanceFonts.h"

namespace pdf {

namespace {

// A /DA that asks for automatic size gets the size text boxes are usually written with.
constexpr float kAutomaticSize = 12;
// Space between the border and the text.
constexpr float kTextInset = 2;

std::string num(double value) { return core::formatNumber(value); }

// Decodes UTF-8 up to the first zero byte; anything after an embedded zero is dropped. The
// positions in this vector are the indexes that the glyphs, the advances and the wrapped lines
// share.
std::vector<int> codePoints(const std::string& text) {
  std::vector<int> result;
  const char* at = text.c_str();
  while (*at) {
    int rune = 0;
    at += fz_chartorune(&rune, at);
    result.push_back(rune);
  }
  return result;
}

bool isLineBreak(int c) { return c == '\n' || c == '\r'; }
bool isSpace(int c) { return c == ' ' || c == '\t'; }

// The two vectors run parallel to the code points. The default ascender and descender stand in
// when the font's own values are unusable.
struct Metrics {
  float ascender = 0.8f;
  float descender = -0.2f;
  std::vector<int> glyphs;
  std::vector<float> advances;  // in text space units of size 1
};

Metrics measure(fz_font* font, const std::vector<int>& text) {
  Metrics m;
  m.glyphs.resize(text.size());
  m.advances.resize(text.size());
  const int count = static_cast<int>(text.size());
  // MuPDF raises errors with longjmp, which skips C++ destructors, so the vectors are sized
  // beforehand and the guarded code writes through plain pointers.
  const int* codes = text.data();
  int* glyphs = m.glyphs.data();
  float* advances = m.advances.data();
  struct Vertical {
    float ascender, descender;
  };
  const Vertical v = mupdf::guarded([&](fz_context* ctx) {
    for (int i = 0; i < count; ++i) {
      // A line break keeps its slot, with glyph 0 and no advance, so that the indexes stay aligned
      // with the text.
      glyphs[i] = isLineBreak(codes[i]) ? 0 : fz_encode_character(ctx, font, codes[i]);
      advances[i] = isLineBreak(codes[i]) ? 0 : fz_advance_glyph(ctx, font, glyphs[i], 0);
    }
    return Vertical{fz_font_ascender(ctx, font), fz_font_descender(ctx, font)};
  });
  // Only a positive height below 3 times the font size is believed. A font reporting 0 and 0 keeps
  // 0.8 and -0.2, so the line height cannot become zero or negative and lines cannot pile up or
  // run upwards.
  if (v.ascender > v.descender && v.ascender - v.descender < 3) {
    m.ascender = v.ascender;
    m.descender = v.descender;
  }
  return m;
}

// The width is summed after the trailing spaces are trimmed, so centred and right-aligned lines
// are placed by their visible text.
struct Line {
  std::size_t begin = 0, end = 0;  // code point range, trailing spaces left out
  float width = 0;
};

// Greedy word wrap; a word wider than the line is broken between characters. Line breaks in the text
// (LF, CR, CR LF) always end a line.
std::vector<Line> wrap(const std::vector<int>& text, const std::vector<float>& widths, float available) {
  std::vector<Line> lines;
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (;;) {
    std::size_t at = i;
    std::size_t lastSpace = n;
    float width = 0;
    while (at < n && !isLineBreak(text[at])) {
      // A space may run past the available width without ending the line; only the next visible
      // character does. The test `at > i` lets the first character through however wide it is, so
      // the loop always advances.
      if (isSpace(text[at])) {
        lastSpace = at;
      } else if (width + widths[at] > available && at > i) {
        break;
      }
      width += widths[at++];
    }
    const bool paragraphEnds = at >= n || isLineBreak(text[at]);
    Line line{i, at, 0};
    std::size_t next = at;
    // Goes back to the last space, if there is one after the line's start. With advances of 1 and
    // 4 available, "ab cd" stops at index 4; the space at 2 ends the line as "ab", and the next
    // one starts at 3 with "cd". Without such a space the line ends at `at`, inside the word.
    if (!paragraphEnds && lastSpace < n && lastSpace > i) {
      line.end = lastSpace;
      next = lastSpace;
      while (next < n && isSpace(text[next])) ++next;
    }
    while (line.end > line.begin && isSpace(text[line.end - 1])) --line.end;
    for (std::size_t k = line.begin; k < line.end; ++k) line.width += widths[k];
    lines.push_back(line);
    if (paragraphEnds) {
      // Leaving only at the end of the text means that empty text gives one empty line, and a
      // final line break gives an empty last line.
      if (at >= n) break;
      next = at + 1;
      if (text[at] == '\r' && next < n && text[next] == '\n') ++next;
    }
    i = next;
  }
  return lines;
}

// Writes a PDF literal string in Windows-1252, for text the caller has checked to be encodable.
// Bytes outside printable ASCII become octal, as \351 for 0xE9; the fixed three digits keep a
// digit that follows from being read as part of the code.
std::string simpleString(const std::vector<int>& text, const Line& line) {
  std::string out = "(";
  for (std::size_t k = line.begin; k < line.end; ++k) {
    const int byte = fz_windows_1252_from_unicode(text[k]);
    if (byte == '(' || byte == ')' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += static_cast<char>(byte);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", byte & 0xff);
      out += octal;
    }
  }
  return out + ")";
}

// Writes glyph numbers, not characters, as two bytes each: the CID font addresses its glyphs by
// number. Glyph 36 becomes 0024.
std::string glyphString(const std::vector<int>& glyphs, const Line& line) {
  std::string out = "<";
  for (std::size_t k = line.begin; k < line.end; ++k) core::appendHex(out, std::uint64_t(glyphs[k] & 0xffff), 4);
  return out + ">";
}

// Brings negative and large angles into 0 to 270: -90 gives 270 and 450 gives 90. An angle that is
// no multiple of 90, such as 45, counts as unturned.
int normalisedRotation(int degrees) {
  const int r = ((degrees % 360) + 360) % 360;
  return r % 90 == 0 ? r : 0;
}

// Maps the text frame (0, 0, w, h) onto a box of the /Rect's size turned by `rotation`.
fz_matrix frameMatrix(int rotation, float w, float h) {
  // The translation brings the turned frame back to non-negative coordinates. At 90 degrees (x, y)
  // goes to (h - y, x): a frame of 40 by 100 has its corner (40, 100) land on (0, 40), inside a
  // box 100 wide and 40 high.
  switch (rotation) {
    case 90:
      return {0, 1, -1, 0, h, 0};
    case 180:
      return {-1, 0, 0, -1, w, h};
    case 270:
      return {0, -1, 1, 0, 0, w};
    default:
      return fz_identity;
  }
}

}  // namespace

// Measures the text, wraps it in an upright frame at the origin, and leaves the rotation to the
// form's matrix. The operators paint background, border and text in that order, so later parts lie
// on top. The font is added to the document last, under the name the operators already use.
AppearanceForm freeTextAppearance(pdf_document* document, const FreeTextLook& look) {
  const AppearanceFont face = appearanceFontNamed(look.font.postScriptName);
  const float size = look.font.size > 0 ? look.font.size : kAutomaticSize;
  const std::vector<int> text = codePoints(look.contents);
  // One character without a Windows-1252 code switches the whole box to glyph numbers, since the
  // box uses a single font resource.
  const bool simple = face.standardLatin && std::all_of(text.begin(), text.end(), [](int c) {
                        return isLineBreak(c) || fz_windows_1252_from_unicode(c) >= 0;
                      });
  const Metrics metrics = measure(face.font.get(), text);
  std::vector<float> widths(metrics.advances.size());
  std::transform(metrics.advances.begin(), metrics.advances.end(), widths.begin(),
                 [size](float a) { return a * size; });

  const int rotation = normalisedRotation(look.rotation);
  const fz_rect rect = gfx::toFz(look.rect);
  const float rectWidth = rect.x1 - rect.x0;
  const float rectHeight = rect.y1 - rect.y0;
  // Turned sideways, the text runs along the height of the /Rect, so the frame's sides swap.
  const bool turned = rotation == 90 || rotation == 270;
  const float w = turned ? rectHeight : rectWidth;
  const float h = turned ? rectWidth : rectHeight;
  const float border = std::max(0.f, look.borderWidth);
  const float inset = border + kTextInset;

  AppearanceForm form;
  form.box = {0, 0, w, h};
  form.matrix = gfx::fromFz(frameMatrix(rotation, w, h));
  std::string& ops = form.operators;
  if (look.background) {
    const gfx::Rgba& c = *look.background;
    ops += num(c.r) + " " + num(c.g) + " " + num(c.b) + " rg 0 0 " + num(w) + " " + num(h) + " re f\n";
  }
  const gfx::Rgba& ink = look.textColor;
  const std::string rgb = num(ink.r) + " " + num(ink.g) + " " + num(ink.b);
  if (border > 0) {
    // A stroke is centred on its path, so the path lies half a border inside. With a border of 2
    // in a width of 100 it runs from 1 to 99, and the stroke ends exactly at 100.
    ops += num(border) + " w " + rgb + " RG " + num(border / 2) + " " + num(border / 2) + " " + num(w - border) + " " +
           num(h - border) + " re S\n";
  }
  // Clips to the area inside the border, so lines that do not fit the height are cut off instead
  // of drawn over it.
  ops += "q " + num(border) + " " + num(border) + " " + num(w - 2 * border) + " " + num(h - 2 * border) +
         " re W n\nBT\n/F1 " + num(size) + " Tf " + rgb + " rg\n";
  // Keeps a box narrower than its insets from giving a zero or negative width.
  const float available = std::max(1.f, w - 2 * inset);
  const float lineHeight = (metrics.ascender - metrics.descender) * size;
  // For h = 100, a border of 1, size 12 and ascender 0.8, the first baseline is 100 - 3 - 9.6 =
  // 87.4; with descender -0.2 the next is 12 lower, at 75.4.
  float baseline = h - inset - metrics.ascender * size;
  for (const Line& line : wrap(text, widths, available)) {
    float x = inset;
    if (look.alignment == TextAlignment::center) x += (available - line.width) / 2;
    if (look.alignment == TextAlignment::right) x += available - line.width;
    // An empty line draws nothing but still moves the baseline. Tm sets an absolute position, so
    // skipping one does not shift the others.
    if (line.end > line.begin) {
      ops += "1 0 0 1 " + num(x) + " " + num(baseline) + " Tm " +
             (simple ? simpleString(text, line) : glyphString(metrics.glyphs, line)) + " Tj\n";
    }
    baseline -= lineHeight;
  }
  ops += "ET Q\n";

  fz_font* font = face.font.get();
  // The resource name must stay the same as the one in the Tf operator above.
  form.fonts.emplace_back("F1", mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) {
                            return simple ? pdf_add_simple_font(ctx, document, font, PDF_SIMPLE_ENCODING_LATIN)
                                          : pdf_add_cid_font(ctx, document, font);
                          })));
  if (!simple) {
    // The face's one subset in this document gets this box's glyphs too.
    gfx::GlyphUsage shown;
    for (std::size_t k = 0; k < text.size(); ++k)
      if (!isLineBreak(text[k])) shown.note(font, metrics.glyphs[k], text[k]);
    // Runs after the font has been added, because it works on the fonts embedded in the document.
    gfx::subsetEmbeddedFonts(document, shown);
  }
  return form;
}

}  // namespace pdf
