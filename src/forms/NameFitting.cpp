/*
 * Chooses the font and point size at which a value fits its field. The fitting estimates a start
 * size, lays the text out once at that size, and scales those measures to test it. If the start
 * size is too large, a bisection looks for a smaller one. The public functions share this one path
 * and differ in whether they return the size, the font, or also the finished line for painting.
 */
#include "forms/NameFitting.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QString>

#include "forms/DrawingFonts.h"
#include "forms/GlyphCoverage.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"
#include "platform/text/Unicode.h"

namespace forms {
namespace {

constexpr double kSmallestSize = 8;
// Each halving cuts the interval in two, so a span of 42 points ends at about 0.00016 points.
constexpr int kHalvings = 18;
constexpr double kTallField = 90;

bool isHardBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

QStringView withoutTrailingSpace(QStringView text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  return text.first(end);
}

// The text's measures at one size; a face's measures grow in proportion to its size (unhinted outlines and
// shaping in font units), and the face chosen for a text does not depend on the size, so one layout serves
// every size the fitting tries.
class NameMeasures {
 public:
  // The members initialise in declaration order, and layout_ needs textFont_ and line_ before it.
  // The size must be above 0, since every measure is later divided by it. The style is held by
  // reference and must outlive this object.
  NameMeasures(QStringView text, double size, const FormTextStyle& style)
      : size_(size), style_(style), textFont_(nameFont(text, size, style)), line_(singleLineText(text)),
        layout_(withoutTrailingSpace(line_), textFont_) {
    layoutWidth_ = layout_.typographicWidth();
    if (layout_.inkBounds()) ink_ = layout_.inkBounds()->standardized().size();
  }

  double layoutWidth(double size) const { return layoutWidth_ * size / size_; }
  gfx::Size inkSize(double size) const { return {ink_.width * size / size_, ink_.height * size / size_}; }
  // Ascender - descender of the style's face regardless of the text, looked up when first asked.
  double emptyFontHeight(double size) {
    // The empty text selects the style's own face, which can differ from the face chosen for the
    // value.
    if (!emptyFont_) emptyFont_ = nameFont(u"", size_, style_);
    return (emptyFont_->ascender() - emptyFont_->descender()) * size / size_;
  }
  text::Font textFont(double size) const { return textFont_.withSize(size); }
  // The line set at that size as painting sets it: only a line that was measured whole (no white space cut
  // off its end) and that the font shows character by character.
  FittedLineRef paintedLine(double size) const {
    // The layout was made from the trimmed text, so with trailing space it is not the layout of
    // the full line. A font that lacks a mapping for some character is excluded because painting
    // may set such a line by glyph names instead.
    if (withoutTrailingSpace(line_).size() != line_.size() || !DocumentFont::coversText(line_, textFont_)) return {};
    return {std::make_shared<const FittedLine>(FittedLine{line_, textFont(size), layout_.withSize(size)})};
  }

 private:
  double size_;
  const FormTextStyle& style_;
  text::Font textFont_;
  QString line_;
  text::Layout layout_;
  std::optional<text::Font> emptyFont_;
  double layoutWidth_ = 0;
  gfx::Size ink_;
};

struct Fit {
  double size;
  std::optional<text::Font> font;  // at that size; nothing for the empty text
  FittedLineRef line = {};         // when asked for and painting can take it
};

// Callers that need only a size or a font avoid building a shared line.
enum class KeepLine { no, yes };

Fit fit(QStringView text, const gfx::Rect& rect, double leadingInset, const FormTextStyle& style, KeepLine keep) {
  const gfx::Rect r = rect.standardized();
  const double available = availableNameHeight(r.height);
  // An empty text has nothing to measure and takes the full available height, or the style's size
  // if that is smaller.
  if (text.isEmpty()) return {style.fontSize > 0 ? std::min(available, style.fontSize) : available, std::nullopt};

  const double width = availableNameWidth(r.width, leadingInset);
  const double characters = double(std::max<qsizetype>(1, text::graphemeCount(text)));
  const double cap = style.fontSize > 0 ? style.fontSize : available;
  // The width estimate counts 0.78 of the size per character. "Anna" in a field of 200 by 30 with
  // inset 8 has 184 by 20 available: 184 / 3.12 is about 59, 0.86 * 20 is 17.2, so the start is
  // 17.2, or 12 if the style asks for 12.
  const double start = std::min({0.86 * available, std::max(kSmallestSize, width / (0.78 * characters)), cap});

  NameMeasures measures(text, start, style);
  const bool tall = r.height >= kTallField;
  // Tall fields test the ink itself, or the layout width and the point size when there is hardly
  // any ink. Lower fields test the face's full line height, so letters with or without descenders
  // need the same height.
  const auto fits = [&](double size) {
    if (tall) {
      const gfx::Size ink = measures.inkSize(size);
      if (ink.width > 1 && ink.height > 1) return width >= ink.width + 4 && available >= ink.height;
      return width >= std::ceil(measures.layoutWidth(size)) + 2 && available >= size;
    }
    return width >= std::ceil(measures.layoutWidth(size)) + 2 && available >= measures.emptyFontHeight(size);
  };
  const auto fitAt = [&](double size) {
    return Fit{size, measures.textFont(size), keep == KeepLine::yes ? measures.paintedLine(size) : FittedLineRef{}};
  };
  if (fits(start)) return fitAt(start);

  // Bisection works because the scaled measures grow steadily with the size. If start is 20 and 15
  // is the largest size that fits, 14 passes, 17 fails and 15.5 fails.
  double low = kSmallestSize;
  double high = start;
  double best = kSmallestSize;
  for (int i = 0; i < kHalvings; ++i) {
    const double mid = (low + high) / 2;
    if (fits(mid)) {
      best = mid;
      low = mid;
    } else {
      high = mid;
    }
  }
  // The last size that passed is used, not the last one tried; without a pass it is still 8.
  return fitAt(best);
}

}  // namespace

QString singleLineText(QStringView text) {
  QString line;
  line.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!isHardBreak(text[i])) {
      line.append(text[i]);
      continue;
    }
    // The LF of a CR LF pair is skipped, so the pair yields one space, while two LFs yield two.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    line.append(u' ');
  }
  return line;
}

double availableNameHeight(double fieldHeight) {
  // The margin changes at 80: a height of 79 leaves 69, 80 leaves 74, and 12 is raised to 8.
  return std::max(kSmallestSize, fieldHeight < 80 ? fieldHeight - 10 : fieldHeight - 6);
}

double availableNameWidth(double fieldWidth, double leadingInset) {
  // A field 100 wide with inset 8 leaves 84; one 15 wide would leave -1 and gets 4.
  return std::max(4.0, fieldWidth - leadingInset - 8);
}

double fittedFontSize(QStringView text, const gfx::Rect& rect, double leadingInset, const FormTextStyle& style) {
  return fit(text, rect, leadingInset, style, KeepLine::no).size;
}

text::Font fittedNameFont(QStringView text, const gfx::Rect& rect, double leadingInset, const FormTextStyle& style) {
  Fit f = fit(text, rect, leadingInset, style, KeepLine::no);
  // The font is missing only for the empty text, whose face is looked up here at the fitted size.
  return f.font ? std::move(*f.font) : nameFont(text, f.size, style);
}

FittedName fittedName(QStringView text, const gfx::Rect& rect, double leadingInset, const FormTextStyle& style) {
  Fit f = fit(text, rect, leadingInset, style, KeepLine::yes);
  if (!f.font) return {nameFont(text, f.size, style), {}};
  return {std::move(*f.font), std::move(f.line)};
}

text::Font nameFont(QStringView text, double size, const FormTextStyle& style) {
  if (!text.isEmpty()) {
    // The text is passed as the single line that gets painted, so the face is not chosen for line
    // break characters.
    if (auto font = DocumentFont::drawingFont(style.fontName, singleLineText(text), size)) return *font;
  } else {
    std::vector<text::Font> candidates = DocumentFont::candidateFonts(style.fontName, size);
    if (!candidates.empty()) return std::move(candidates.front());
  }
  if (auto helvetica = text::FontService::fontNamed("Helvetica", size)) return *helvetica;
  return text::FontService::systemFont(size);
}

gfx::Size measuredInkSize(QStringView text, double size, const FormTextStyle& style) {
  const text::Layout layout(singleLineText(text), nameFont(text, size, style));
  if (!layout.inkBounds()) return {};
  return layout.inkBounds()->standardized().size();
}

}  // namespace forms
