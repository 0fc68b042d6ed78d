// The appearance of a choice field, made when its value changes: what the field's options and /MK ask for,
// where MuPDF would show a combo box's written value rather than its text and a list box without its choice.

#include <algorithm>
#include <string>

#include "platform/core/Numbers.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/AppearanceBuilders.h"

namespace pdf {

namespace {

// The selection colour readers paint behind a list box's chosen option.
constexpr float kHighlight[3] = {0.6f, 0.75f, 0.85f};
// Text starts this far inside the border.
constexpr double kTextInset = 2;

std::string num(double value) { return core::formatNumber(value, 3); }

std::string rgb(const gfx::Rgba& color) { return num(color.r) + " " + num(color.g) + " " + num(color.b); }

// The text as Windows-1252 codes: the Latin encoding of a simple font; unknown characters become "?".
std::vector<int> latinCodes(const std::string& utf8) {
  std::vector<int> codes;
  const char* at = utf8.c_str();
  while (*at) {
    int rune = 0;
    at += fz_chartorune(&rune, at);
    const int code = fz_windows_1252_from_unicode(rune);
    codes.push_back(code > 0 ? code : '?');
  }
  return codes;
}

std::string literal(const std::vector<int>& codes) {
  std::string out = "(";
  for (const int code : codes) {
    if (code == '(' || code == ')' || code == '\\') out += '\\';
    if (code < 32 || code > 126) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", code & 0xff);
      out += octal;
    } else {
      out += static_cast<char>(code);
    }
  }
  return out + ")";
}

}  // namespace

AppearanceForm choiceAppearance(pdf_document* document, const ChoiceLook& look) {
  const gfx::Rect rect = look.rect.standardized();
  const double w = rect.width, h = rect.height;
  const double bw = std::max(0.f, look.borderWidth);
  AppearanceForm form;
  form.box = {0, 0, w, h};

  fz_font* font = mupdf::guarded([&](fz_context* ctx) { return fz_new_base14_font(ctx, "Helvetica"); });
  const auto width = [&](const std::vector<int>& codes) {
    return mupdf::guarded([&](fz_context* ctx) {
      float advance = 0;
      for (const int code : codes) {
        const int unicode = code < 256 ? fz_unicode_from_windows_1252[code] : code;
        advance += fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, unicode), 0);
      }
      return advance;
    });
  };

  std::string& ops = form.operators;
  if (look.background) ops += rgb(*look.background) + " rg 0 0 " + num(w) + " " + num(h) + " re f\n";
  if (look.border && bw > 0)
    ops += rgb(*look.border) + " RG " + num(bw) + " w " + num(bw / 2) + " " + num(bw / 2) + " " + num(w - bw) + " " +
           num(h - bw) + " re S\n";
  ops += "/Tx BMC\nq " + num(bw) + " " + num(bw) + " " + num(std::max(0.0, w - 2 * bw)) + " " +
         num(std::max(0.0, h - 2 * bw)) + " re W n\n";
  const double size = std::max(1.f, look.fontSize);
  const double available = std::max(1.0, w - 2 * (bw + kTextInset));
  for (std::size_t row = 0; row < look.lines.size(); ++row) {
    double baseline = 0;
    if (look.listBox) {
      const double top = look.firstRowTop - double(row) * look.rowHeight;
      const double bottom = top - look.rowHeight;
      if (top <= bw) break;  // rows below the field are not shown
      if (look.selected && *look.selected == int(row))
        ops += num(kHighlight[0]) + " " + num(kHighlight[1]) + " " + num(kHighlight[2]) + " rg " + num(bw) + " " +
               num(bottom) + " " + num(std::max(0.0, w - 2 * bw)) + " " + num(look.rowHeight) + " re f\n";
      baseline = bottom + (look.rowHeight - size) / 2 + 0.22 * size;
    } else {
      baseline = (h - size) / 2 + 0.22 * size;
    }
    const std::vector<int> codes = latinCodes(look.lines[row]);
    double x = bw + kTextInset;
    const double advance = width(codes) * size;
    if (look.alignment == TextAlignment::center) x += std::max(0.0, (available - advance) / 2);
    if (look.alignment == TextAlignment::right) x += std::max(0.0, available - advance);
    ops += "BT /Helv " + num(size) + " Tf " + rgb(look.textColor) + " rg " + num(x) + " " + num(baseline) + " Td " +
           literal(codes) + " Tj ET\n";
  }
  ops += "Q\nEMC\n";

  form.fonts.emplace_back("Helv", mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) {
                            return pdf_add_simple_font(ctx, document, font, PDF_SIMPLE_ENCODING_LATIN);
                          })));
  mupdf::guarded([&](fz_context* ctx) { fz_drop_font(ctx, font); });
  return form;
}

}  // namespace pdf
