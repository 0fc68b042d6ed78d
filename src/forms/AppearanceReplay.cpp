#include "forms/AppearanceReplay.h"

#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "platform/text/Unicode.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace forms::AppearanceReplay {
namespace {

// Where the next character starts, as both replays keep it: the current point and its line's start, the
// leading, the vertical scale of the text matrix and the horizontal scale.
struct TextPosition {
  double x = 0, y = 0, lineX = 0, lineY = 0;
  double textScale = 1, horizontalScale = 1, leading = 0;

  void beginText() {
    x = y = lineX = lineY = 0;
    textScale = 1;
  }
  void moveLine(double tx, double ty) {
    lineX += tx;
    lineY += ty;
    x = lineX;
    y = lineY;
  }
  void nextLine() {
    lineY -= leading;
    x = lineX;
    y = lineY;
  }
  // A number of a TJ array, at the given size.
  void kern(double amount, double size) { x += (-amount / 1000) * size * horizontalScale; }
};

// The operands waiting for the next operator, taken as the replay takes them: the last pushed first, and
// each one taken even when it is not what the operator asks for.
template <class Operand>
class OperandStack {
 public:
  OperandStack() { items_.reserve(16); }

  void push(Operand&& operand) { items_.push_back(std::move(operand)); }
  std::optional<Operand> take(typename Operand::Kind kind) {
    if (items_.empty()) return std::nullopt;
    Operand o = std::move(items_.back());
    items_.pop_back();
    if (o.kind != kind) return std::nullopt;
    return o;
  }
  std::optional<double> number() {
    const auto o = take(Operand::Kind::number);
    if (!o) return std::nullopt;
    return o->number;
  }
  // Takes `count` (at most 6) numbers, the last pushed first; nothing when any is missing or no number.
  std::optional<std::array<double, 6>> numbers(int count) {
    std::array<double, 6> values{};
    for (int i = count - 1; i >= 0; --i) {
      const auto v = number();
      if (!v) return std::nullopt;
      values[std::size_t(i)] = *v;
    }
    return values;
  }

 private:
  std::vector<Operand> items_;
};

// The operators that only move the text position (BT, Td, TD, T*, Tm, Tz), with their operands; false for
// any other operator.
template <class Operand>
bool movesPosition(std::string_view op, OperandStack<Operand>& operands, TextPosition& p) {
  if (op == "BT") {
    p.beginText();
  } else if (op == "Td" || op == "TD") {
    if (const auto v = operands.numbers(2)) {
      if (op == "TD") p.leading = -(*v)[1];
      p.moveLine((*v)[0], (*v)[1]);
    }
  } else if (op == "T*") {
    p.nextLine();
  } else if (op == "Tm") {
    if (const auto v = operands.numbers(6)) {
      p.lineX = p.x = (*v)[4];
      p.lineY = p.y = (*v)[5];
      const double scale = std::hypot((*v)[2], (*v)[3]);
      p.textScale = std::isfinite(scale) && scale > 0 ? scale : 1;
    }
  } else if (op == "Tz") {
    if (const auto v = operands.number(); v && *v > 0) p.horizontalScale = *v / 100;
  } else {
    return false;
  }
  return true;
}

// q and Q: the whole state saved, and restored when one was saved; false for any other operator.
template <class State>
bool savesState(std::string_view op, State& state, std::vector<State>& saved) {
  if (op == "q") {
    saved.push_back(state);
  } else if (op == "Q") {
    if (!saved.empty()) {
      state = saved.back();
      saved.pop_back();
    }
  } else {
    return false;
  }
  return true;
}

struct TextState {
  TextPosition position;
  QString fontName;
  double fontSize = 0;
  double red = 0, green = 0, blue = 0;
  std::optional<gfx::Rect> clip;
  double charSpace = 0, wordSpace = 0;
};

// One code of a shown string: the code the widths are indexed by, and its characters.
struct CodeUnit {
  std::uint32_t code;
  QString text;
};

QString fromUcs4(const std::u32string& s) { return QString::fromUcs4(s.data(), qsizetype(s.size())); }

QString winAnsiCharacter(std::uint8_t byte) {
  const char32_t c = fz_unicode_from_windows_1252[byte];
  return c ? QString::fromUcs4(&c, 1) : QString(QChar(byte));
}

bool readsAsUtf16(const std::string& bytes, const ReplayFont* font) {
  return bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFE && std::uint8_t(bytes[1]) == 0xFF && !(font && font->twoByte);
}

std::vector<CodeUnit> decode(const std::string& bytes, const ReplayFont* font) {
  std::vector<CodeUnit> units;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  if (readsAsUtf16(bytes, font)) {
    std::u16string units16;
    for (std::size_t i = 2; i + 1 < n; i += 2) units16.push_back(char16_t((b[i] << 8) | b[i + 1]));
    const QString decoded = QString::fromUtf16(units16.data(), qsizetype(units16.size()));
    for (qsizetype i = 0; i < decoded.size();) {
      const char32_t c = text::codePointAt(decoded, i);
      const qsizetype width = c > 0xFFFF ? 2 : 1;
      units.push_back({std::uint32_t(c), decoded.mid(i, width)});
      i += width;
    }
    return units;
  }
  if (font && font->twoByte) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      const std::uint32_t code = (std::uint32_t(b[i]) << 8) | b[i + 1];
      const auto found = font->twoByteCharacters.find(code);
      units.push_back({code, found != font->twoByteCharacters.end() ? fromUcs4(found->second) : QString(QChar(0xFFFD))});
    }
    return units;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::u32string* mapped = font ? &font->byteCharacters[b[i]] : nullptr;
    units.push_back({b[i], mapped && !mapped->empty() ? fromUcs4(*mapped) : winAnsiCharacter(b[i])});
  }
  return units;
}

using WidthRule = std::function<double(const QString& character, const std::vector<std::uint32_t>& codes,
                                       const QString& fontName, double fontSize)>;

class Interpreter {
 public:
  Interpreter(const FontTables* fonts, WidthRule width) : fonts_(fonts), width_(std::move(width)) {}

  std::vector<Run> run(core::ByteView source) {
    tokenize(source, [this](Token&& token) {
      if (token.kind != Token::Kind::op)
        operands_.push(std::move(token));
      else
        execute(token.text);
      return true;
    });
    return std::move(runs_);
  }

 private:
  double size() const { return s_.fontSize * s_.position.textScale; }

  // A view, so that each comparison first checks the length: an operator is tried against most of these.
  void execute(std::string_view op) {
    if (movesPosition(op, operands_, s_.position) || savesState(op, s_, saved_)) return;
    if (op == "re") {
      if (const auto v = operands_.numbers(4)) pending_ = gfx::Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}.standardized();
    } else if (op == "W" || op == "W*") {
      if (pending_) {
        if (!s_.clip)
          s_.clip = pending_;
        else
          s_.clip = s_.clip->intersection(*pending_).value_or(gfx::Rect{pending_->x, pending_->y, 0, 0});
      }
    } else if (op == "n") {
      pending_.reset();
    } else if (op == "g") {
      if (const auto v = operands_.number()) s_.red = s_.green = s_.blue = *v;
    } else if (op == "rg") {
      if (const auto v = operands_.numbers(3)) {
        s_.red = (*v)[0];
        s_.green = (*v)[1];
        s_.blue = (*v)[2];
      }
    } else if (op == "Tf") {
      const auto fontSize = operands_.number();
      if (!fontSize) return;
      const auto name = operands_.take(Token::Kind::name);
      if (!name) return;
      s_.fontName = QString::fromLatin1(name->text.data(), qsizetype(name->text.size()));
      s_.fontSize = *fontSize;
    } else if (op == "Tc") {
      if (const auto v = operands_.number()) s_.charSpace = *v;
    } else if (op == "Tw") {
      if (const auto v = operands_.number()) s_.wordSpace = *v;
    } else if (op == "Tj") {
      if (const auto t = operands_.take(Token::Kind::string)) show(t->text);
    } else if (op == "TJ") {
      const auto array = operands_.take(Token::Kind::array);
      if (!array) return;
      for (const Token& e : array->elements) {
        if (e.kind == Token::Kind::number)
          s_.position.kern(e.number, size());
        else if (e.kind == Token::Kind::string)
          show(e.text);
      }
    } else if (op == "'") {
      if (const auto t = operands_.take(Token::Kind::string)) {
        s_.position.nextLine();
        show(t->text);
      }
    }
  }

  void show(const std::string& bytes) {
    const double fontSize = size();
    if (bytes.empty() || s_.fontName.isEmpty() || !(fontSize > 0)) return;
    const ReplayFont* font = nullptr;
    if (fonts_) {
      const auto found = fonts_->find(s_.fontName);
      if (found != fonts_->end()) font = &found->second;
    }
    const std::vector<CodeUnit> units = decode(bytes, font);
    QString text;
    std::vector<qsizetype> unitStarts;
    for (const CodeUnit& u : units) {
      unitStarts.push_back(text.size());
      text += u.text;
    }
    if (text.isEmpty()) return;
    const std::vector<qsizetype> bounds = text::graphemeBoundaries(text);
    Run run{text, s_.fontName, fontSize, {s_.position.x, s_.position.y}, s_.red, s_.green, s_.blue, s_.clip, {}};
    std::size_t unit = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
      std::vector<std::uint32_t> codes;
      while (unit < units.size() && unitStarts[unit] < bounds[i + 1]) codes.push_back(units[unit++].code);
      const QString character = text.mid(bounds[i], bounds[i + 1] - bounds[i]);
      double w = width_(character, codes, s_.fontName, fontSize) * s_.position.horizontalScale;
      if (i + 2 < bounds.size()) w += s_.charSpace;
      if (character == QStringLiteral(" ")) w += s_.wordSpace;
      run.advances.push_back(w);
    }
    double total = 0;
    for (double a : run.advances) total += a;
    s_.position.x += total;
    runs_.push_back(std::move(run));
  }

  const FontTables* fonts_;
  WidthRule width_;
  TextState s_;
  std::vector<TextState> saved_;
  OperandStack<Token> operands_;
  std::optional<gfx::Rect> pending_;
  std::vector<Run> runs_;
};

double zeroWidth(const QString&, const std::vector<std::uint32_t>&, const QString&, double) { return 0.0; }

// Where replayContent's first run starts, by the same rules but without Tokens, text or runs: the baseline
// of every widget of a form is read this way. An operand keeps only what a position depends on: a number's
// value, whether a string shows text, whether a name is empty, an array's elements.
class FirstRunScan final : public TokenReader {
 public:
  FirstRunScan() { elements_.reserve(16); }

  std::optional<gfx::Point> origin() const { return origin_; }

  bool number(double value) override {
    if (depth_ <= 1) push({Operand::Kind::number, value, 0, 0, false});
    return true;
  }
  bool name(std::string_view text) override {
    if (depth_ == 0) operands_.push({Operand::Kind::name, 0, text.size(), 0, false});
    return true;
  }
  bool string(std::string_view bytes) override {
    if (depth_ <= 1) push({Operand::Kind::string, 0, 0, 0, showsText(bytes)});
    return true;
  }
  void arrayStart() override {
    if (depth_++ == 0) arrayBegin_ = elements_.size();
  }
  bool arrayEnd() override {
    if (--depth_ == 0) operands_.push({Operand::Kind::array, 0, arrayBegin_, elements_.size(), false});
    return true;
  }
  bool op(std::string_view op) override {
    execute(op);
    return !origin_;
  }

 private:
  struct Operand {
    enum class Kind { number, name, string, array } kind;
    double number;
    std::size_t size;  // bytes of a name; an array's first element in elements_
    std::size_t end;   // an array's end in elements_
    bool shows;        // a string whose decoding gives text
  };
  struct State {
    TextPosition position;
    bool font = false;  // a font resource is named
    double fontSize = 0;
  };

  // Numbers and strings directly inside an array are its elements; a nested array is an element TJ skips.
  void push(const Operand& operand) {
    if (depth_ == 0)
      operands_.push(Operand(operand));
    else
      elements_.push_back(operand);
  }

  double size() const { return s_.fontSize * s_.position.textScale; }

  // Single bytes always decode to a character; only a string read as UTF-16 is decoded to find out.
  static bool showsText(std::string_view bytes) {
    if (bytes.empty()) return false;
    const std::string whole(bytes.size() >= 2 ? bytes.substr(0, 2) : bytes);
    if (!readsAsUtf16(whole, nullptr)) return true;
    for (const CodeUnit& unit : decode(std::string(bytes), nullptr))
      if (!unit.text.isEmpty()) return true;
    return false;
  }

  void show(const Operand& text) {
    if (origin_ || !text.shows || !s_.font || !(size() > 0)) return;
    origin_ = gfx::Point{s_.position.x, s_.position.y};
  }

  // The operators of the replay that take operands or move the text position; the rest take nothing.
  void execute(std::string_view op) {
    if (movesPosition(op, operands_, s_.position) || savesState(op, s_, saved_)) return;
    if (op == "re") {
      operands_.numbers(4);
    } else if (op == "g" || op == "Tc" || op == "Tw") {
      operands_.number();
    } else if (op == "rg") {
      operands_.numbers(3);
    } else if (op == "Tf") {
      const auto fontSize = operands_.number();
      if (!fontSize) return;
      const auto name = operands_.take(Operand::Kind::name);
      if (!name) return;
      s_.font = name->size > 0;
      s_.fontSize = *fontSize;
    } else if (op == "Tj") {
      if (const auto t = operands_.take(Operand::Kind::string)) show(*t);
    } else if (op == "TJ") {
      const auto array = operands_.take(Operand::Kind::array);
      if (!array) return;
      for (std::size_t i = array->size; i < array->end && !origin_; ++i) {
        const Operand& e = elements_[i];
        if (e.kind == Operand::Kind::number)
          s_.position.kern(e.number, size());
        else
          show(e);
      }
    } else if (op == "'") {
      if (const auto t = operands_.take(Operand::Kind::string)) {
        s_.position.nextLine();
        show(*t);
      }
    }
  }

  State s_;
  std::vector<State> saved_;
  OperandStack<Operand> operands_;
  std::vector<Operand> elements_;  // of the arrays read so far
  std::size_t arrayBegin_ = 0;
  int depth_ = 0;
  std::optional<gfx::Point> origin_;
};

}  // namespace

std::vector<Run> replay(core::ByteView source, const FontTables& fonts) {
  auto width = [&fonts](const QString& character, const std::vector<std::uint32_t>& codes, const QString& fontName,
                        double fontSize) {
    const auto found = fonts.find(fontName);
    if (found != fonts.end() && !found->second.widths.empty()) {
      const ReplayFont& table = found->second;
      double w = 0;
      for (std::uint32_t code : codes) {
        const std::int64_t index = std::int64_t(code) - table.first;
        if (index >= 0 && index < std::int64_t(table.widths.size())) w += table.widths[std::size_t(index)] / 1000 * fontSize;
      }
      return w;
    }
    return fallbackCharacterWidth(character, fontName, fontSize);
  };
  return Interpreter(&fonts, width).run(source);
}

std::vector<Run> replayContent(core::ByteView source) { return Interpreter(nullptr, zeroWidth).run(source); }

std::optional<gfx::Point> firstRunOrigin(core::ByteView source) {
  FirstRunScan scan;
  readTokens(source, scan);
  return scan.origin();
}

}  // namespace forms::AppearanceReplay
