#include "raster/TextInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/InputLimits.h"
#include "raster/ContentToken.h"
#include "raster/DeviceRounding.h"
#include "raster/OperandWindow.h"

namespace raster::UnhintedCoverage {
namespace {

constexpr std::size_t kCancelInterval = 64;
constexpr double kUnrotated = 0.001;   // |b| and |c| of both matrices below this count as no rotation or skew
constexpr double kDottedGrowDown = 0.24;

enum class Op { q, Q, cm, BT, ET, Tm, Td, TD, Tstar, Tc, Tw, Tz, TL, Tf, Tj, quote, TJ, Tr, g, rg, k, cs, sc };

const std::unordered_map<std::string_view, Op>& operators() {
  static const std::unordered_map<std::string_view, Op> table = {
      {"q", Op::q},   {"Q", Op::Q},   {"cm", Op::cm}, {"BT", Op::BT}, {"ET", Op::ET},   {"Tm", Op::Tm},
      {"Td", Op::Td}, {"TD", Op::TD}, {"T*", Op::Tstar}, {"Tc", Op::Tc}, {"Tw", Op::Tw}, {"Tz", Op::Tz},
      {"TL", Op::TL}, {"Tf", Op::Tf}, {"Tj", Op::Tj}, {"'", Op::quote}, {"TJ", Op::TJ}, {"Tr", Op::Tr},
      {"g", Op::g},   {"rg", Op::rg}, {"k", Op::k},   {"cs", Op::cs}, {"sc", Op::sc},   {"scn", Op::sc},
  };
  return table;
}

bool containsDotted(std::string_view name) {
  static constexpr std::string_view kDotted = "dotted";
  for (std::size_t i = 0; i + kDotted.size() <= name.size(); ++i) {
    bool match = true;
    for (std::size_t j = 0; j < kDotted.size() && match; ++j) {
      char c = name[i + j];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');  // no locale: only ASCII letters fold
      match = c == kDotted[j];
    }
    if (match) return true;
  }
  return false;
}

// Stamps reserved at most before the content is read (a few MB): a reservation past it would only hold
// address space for bytes that a page of comments or inline images makes look like strings.
constexpr std::size_t kReservedStampsAtMost = 1 << 15;

// At least the number of bytes the content's strings hold: every character between a literal string's
// parentheses, half the characters of a hexadecimal string. Characters of comments and inline images that
// look like strings count too.
std::size_t stringBytesAtMost(std::string_view content) {
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < content.size()) {
    const char c = content[i++];
    if (c == '(') {
      for (int depth = 1; i < content.size(); ++i, ++bytes) {
        if (content[i] == '\\') {
          ++i;  // an escaped character never opens or closes
        } else if (content[i] == '(') {
          ++depth;
        } else if (content[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
      }
    } else if (c == '<' && i < content.size() && content[i] != '<') {
      const std::size_t end = std::min(content.find('>', i), content.size());
      bytes += (end - i) / 2 + 1;
      i = end;
    } else if (c == '<') {
      ++i;  // a dictionary opens
    }
  }
  return bytes;
}

gfx::Affine affine(const double v[6]) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

void advanceByCode(std::uint8_t code, const Face& face, TextGraphics& g) {
  const double width = glyphWidth(code, face) / 1000;
  const double spacing = code == 32 ? g.wordSpace : 0;
  const double tx = (width * g.fontSize + g.charSpace + spacing) * g.horizontalScale;
  g.text = gfx::Affine::translation(tx, 0).concatenating(g.text);
}

class Interpreter {
 public:
  Interpreter(const Faces& faces, const TextRender& render, const std::function<void(Stamp&&)>& sink)
      : faces_(faces), render_(render), sink_(sink), rect_(render.rect.standardized()) {}

  void run(std::string_view content) {
    ContentTokenizer tokens(content);
    std::size_t index = 0;
    while (auto token = tokens.next()) {
      if (index++ % kCancelInterval == 0 && render_.isCancelled && render_.isCancelled()) return;
      if (const auto* op = std::get_if<ContentOperator>(&*token)) {
        const auto found = operators().find(op->value);
        if (found != operators().end()) apply(found->second);
      } else {
        operands_.push(std::move(*token));
      }
    }
  }

 private:
  void apply(Op op) {
    double v[6];
    switch (op) {
      case Op::q:
        if (saved_.size() < core::limits::kGraphicsStateDepth) {
          saved_.push_back(g_);
        } else {
          ++unsaved_;
        }
        break;
      case Op::Q:
        if (unsaved_ > 0) {
          --unsaved_;
        } else if (!saved_.empty()) {
          g_ = std::move(saved_.back());
          saved_.pop_back();
        }
        break;
      case Op::cm:
        if (operands_.takeNumbers(v, 6)) g_.ctm = affine(v).concatenating(g_.ctm);
        break;
      case Op::BT:
        g_.inText = true;
        g_.text = g_.line = gfx::Affine::identity();
        break;
      case Op::ET: g_.inText = false; break;
      case Op::Tm:
        if (operands_.takeNumbers(v, 6)) g_.text = g_.line = affine(v);
        break;
      case Op::Td:
        if (operands_.takeNumbers(v, 2)) moveLine(v[0], v[1]);
        break;
      case Op::TD:
        if (operands_.takeNumbers(v, 2)) {
          g_.leading = -v[1];
          moveLine(v[0], v[1]);
        }
        break;
      case Op::Tstar: moveLine(0, -g_.leading); break;
      case Op::Tc:
        if (operands_.takeNumbers(v, 1)) g_.charSpace = v[0];
        break;
      case Op::Tw:
        if (operands_.takeNumbers(v, 1)) g_.wordSpace = v[0];
        break;
      case Op::Tz:
        if (operands_.takeNumbers(v, 1) && v[0] > 0) g_.horizontalScale = v[0] / 100;
        break;
      case Op::TL:
        if (operands_.takeNumbers(v, 1)) g_.leading = v[0];
        break;
      case Op::Tf:
        if (operands_.takeNumbers(v, 1)) {
          if (auto name = operands_.take<ContentName>()) {
            g_.fontName = std::move(name->value);
            g_.fontSize = v[0];
          }
        }
        break;
      case Op::Tj:
        if (auto string = operands_.take<ContentBytes>()) show(string->value);
        break;
      case Op::quote:
        if (auto string = operands_.take<ContentBytes>()) {
          moveLine(0, -g_.leading);
          show(string->value);
        }
        break;
      case Op::TJ:
        if (auto array = operands_.take<ContentArray>()) showArray(*array);
        break;
      case Op::Tr:
        if (operands_.takeNumbers(v, 1)) g_.renderMode = v[0];
        break;
      case Op::g:
        if (operands_.takeNumbers(v, 1)) g_.fill = TextFill::gray(v[0]);
        break;
      case Op::rg:
        if (operands_.takeNumbers(v, 3)) g_.fill = TextFill::rgb(v[0], v[1], v[2]);
        break;
      case Op::k:
        if (operands_.takeNumbers(v, 4)) g_.fill = TextFill::cmyk(v[0], v[1], v[2], v[3]);
        break;
      case Op::cs:
        if (auto name = operands_.take<ContentName>()) g_.fill = TextFill::selecting(name->value, render_.iccSpaces);
        break;
      case Op::sc: {
        // Other spaces (a pattern, a separation) are never near black, whatever their operands.
        const int count = g_.fill.componentCount();
        if (count > 0 && operands_.takeNumbers(v, count)) std::copy(v, v + count, g_.fill.components.begin());
        break;
      }
    }
  }

  void moveLine(double tx, double ty) {
    g_.line = gfx::Affine::translation(tx, ty).concatenating(g_.line);
    g_.text = g_.line;
  }

  void showArray(const ContentArray& array) {
    ContentTokenizer elements(array);
    while (auto element = elements.next()) {
      if (const auto* number = std::get_if<ContentNumber>(&*element)) {
        // Moves the text also outside BT ... ET.
        const double tx = -number->value / 1000 * g_.fontSize * g_.horizontalScale;
        g_.text = gfx::Affine::translation(tx, 0).concatenating(g_.text);
      } else if (const auto* string = std::get_if<ContentBytes>(&*element)) {
        show(string->value);
      }
    }
  }

  void show(const core::Bytes& string) {
    if (!g_.inText || string.empty() || !(g_.fontSize > 0)) return;
    const auto found = faces_.find(g_.fontName);
    // Text in a font without a face does not even move: later strings land as if it were empty.
    if (found == faces_.end()) return;
    const Face& face = found->second;

    const double size = std::abs(g_.fontSize * g_.text.a * g_.ctm.a);
    const bool upright = std::abs(g_.text.b) < kUnrotated && std::abs(g_.text.c) < kUnrotated &&
                         std::abs(g_.ctm.b) < kUnrotated && std::abs(g_.ctm.c) < kUnrotated;
    const bool visibleBlack = isFilledRenderMode(g_.renderMode) && g_.fill.isNearBlack();
    if (!upright || !visibleBlack || !isDottedFont(face.baseName, size, render_.scale)) {
      advanceText(string, face, g_);
      return;
    }

    const double margin = std::max(24.0, 3 * g_.fontSize);
    const gfx::Rect area = rect_.insetBy(-margin, -margin);
    const double growDown = containsDotted(face.baseName) ? kDottedGrowDown : 0;
    for (std::uint8_t code : string) {
      const gfx::Point origin = g_.ctm.apply(gfx::Point{g_.text.tx, g_.text.ty});
      if (area.contains(origin)) stampGlyph(code, face, origin, growDown);
      advanceByCode(code, face, g_);
    }
  }

  void stampGlyph(std::uint8_t code, const Face& face, gfx::Point origin, double growDown) {
    const text::GlyphId glyph = glyphForCode(code, face);
    if (glyph == 0) return;
    const Outline& outline = outlineOf(face, glyph);
    if (!outline.stampable) return;

    const double x = snappedToPixelGrid(origin.x, rect_.minX(), render_.scaleX);
    const double y = snappedToPixelGrid(origin.y, rect_.minY(), render_.scaleY);
    // Outlines are kept in font units; the 1000-unit scale folds into the placement.
    const double units = thousandUnitScale(face);
    const double kx = g_.horizontalScale * g_.fontSize * g_.text.a * g_.ctm.a / 1000 * units;
    const double ky = g_.text.d * g_.fontSize * g_.ctm.d / 1000 * units;
    Stamp stamp;
    stamp.outline = outline.path;
    stamp.placement = gfx::Affine{kx, 0, 0, ky, x, y};
    stamp.ink = Ink::deviceBlack;
    stamp.growDownPixels = growDown;
    stamp.glyph = glyph;
    stamp.origin = origin;
    sink_(std::move(stamp));
  }

  // A glyph's outline in font units, and whether it has an area to stamp.
  struct Outline {
    std::shared_ptr<const gfx::Path> path;
    bool stampable = false;
  };
  // Each glyph's outline is read from the font, and its bounds worked out, once per run.
  const Outline& outlineOf(const Face& face, text::GlyphId glyph) {
    const auto key = std::make_pair(face.font.get(), glyph);
    auto found = outlines_.find(key);
    if (found == outlines_.end()) {
      Outline outline{std::make_shared<const gfx::Path>(face.font->outline(glyph, 1))};
      const auto bounds = outline.path->controlBounds();
      outline.stampable = bounds && bounds->width != 0 && bounds->height != 0;
      found = outlines_.emplace(key, std::move(outline)).first;
    }
    return found->second;
  }

  struct KeyHash {
    std::size_t operator()(const std::pair<const text::FontFace*, text::GlyphId>& key) const {
      return std::hash<const void*>()(key.first) ^ (std::size_t(key.second) * 0x9E3779B97F4A7C15ull);
    }
  };

  const Faces& faces_;
  const TextRender& render_;
  const std::function<void(Stamp&&)>& sink_;
  const gfx::Rect rect_;
  TextGraphics g_;
  std::vector<TextGraphics> saved_;
  std::size_t unsaved_ = 0;  // "q" past the depth limit
  OperandWindow operands_;
  std::unordered_map<std::pair<const text::FontFace*, text::GlyphId>, Outline, KeyHash> outlines_;
};

}  // namespace

void interpretText(std::string_view content, const Faces& faces, const TextRender& render,
                   const std::function<void(Stamp&&)>& sink) {
  if (faces.empty()) return;  // nothing could take a stamp
  Interpreter(faces, render, sink).run(content);
}

std::vector<Stamp> stamps(std::string_view content, const Faces& faces, const TextRender& render) {
  std::vector<Stamp> result;
  // Reserved for every byte the content could show: a list grown as it goes copies its stamps again at each
  // growth, into fresh memory, and a page's thousands of stamps would touch twice the memory they hold.
  result.reserve(std::min(stringBytesAtMost(content), kReservedStampsAtMost));
  interpretText(content, faces, render, [&](Stamp&& stamp) { result.push_back(std::move(stamp)); });
  return result;
}

bool isDottedFont(std::string_view name, double size, double scale) {
  if (!(size > 0)) return false;
  const double h = scale * 0.5;
  const double threshold = h > 0 && std::abs(h - 1) > 0.001 ? 40 / h : 40;
  if (size < threshold) return true;
  return containsDotted(name);
}

void advanceText(const core::Bytes& string, const Face& face, TextGraphics& state) {
  for (std::uint8_t code : string) advanceByCode(code, face, state);
}

}  // namespace raster::UnhintedCoverage
