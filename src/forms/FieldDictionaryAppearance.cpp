/*
 * Builds an Appearance by laying dictionaries over one another: fieldDictionaryAppearance starts
 * from the form defaults and overlays what ownEntries finds in each dictionary of the parent
 * chain. ownEntries reads the keys through a table of small readers, then turns to the appearance
 * stream for a size or font name that /DA left out. The font stays a resource name until the chain
 * is merged; only then does ResourceSearch look for the font dictionary behind it. A MuPDF fault
 * during these reads counts as a missing entry, so a damaged field still gets the rest of its
 * look. The pdf_obj pointers are borrowed from the document and are not kept past a call.
 */
#include "forms/FieldDictionaryAppearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "forms/AppearanceReplay.h"
#include "forms/AppearanceStreams.h"
#include "forms/DefaultAppearance.h"
#include "forms/FontNames.h"
#include "forms/PdfObjects.h"
#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"

namespace forms::DocumentFont {

namespace po = pdfobjects;

namespace {

// PDF counts the bits of /Ff from 1, so bit 25 (comb) is 1 << 24, bit 13 (multiline) 1 << 12 and
// bit 14 (password) 1 << 13.
constexpr long long kCombFlag = 1LL << 24;
constexpr long long kMultilineFlag = 1LL << 12;
constexpr long long kPasswordFlag = 1LL << 13;

// A field's /Parent, resolved once: each ancestor's entries are looked up several times. Nothing when it is
// no dictionary or cannot be read.
pdf_obj* parentDictionary(pdf_obj* d) {
  try {
    return mupdf::guarded([&](fz_context* ctx) -> pdf_obj* {
      pdf_obj* parent = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, d, PDF_NAME(Parent)));
      return pdf_is_dict(ctx, parent) ? parent : nullptr;
    });
  } catch (const mupdf::Error&) {
    return nullptr;
  }
}

// Nearest first: the dictionary itself, then its ancestors. The size is tested before each push,
// so the chain holds at most kMaxFieldAncestors + 1 entries, and a /Parent loop ends there instead
// of running forever. Empty when the argument is no dictionary.
std::vector<pdf_obj*> fieldChain(pdf_obj* dictionary) {
  std::vector<pdf_obj*> chain;
  if (!po::isDictionary(dictionary)) return chain;
  for (pdf_obj* d = dictionary; d && int(chain.size()) <= core::limits::kMaxFieldAncestors; d = parentDictionary(d)) chain.push_back(d);
  return chain;
}

// Stream bytes as single-byte text: one character per byte, whatever the encoding of its strings.
QString latin1(const core::Bytes& bytes) {
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Null when the catalog has no /AcroForm dictionary; callers then go without form defaults and the
// last font lookup.
pdf_obj* acroForm(pdf_obj* catalog) {
  pdf_obj* form = po::get(catalog, PDF_NAME(AcroForm));
  return po::isDictionary(form) ? form : nullptr;
}

// The entries a field dictionary states for itself, as read from MuPDF; the text is owned by its object.
struct OwnKeys {
  std::optional<long long> q;
  const char* da = nullptr;
  std::optional<long long> flags;
  std::optional<long long> maxLength;
  bool characteristics = false;  // /MK is a dictionary
  std::optional<long long> rotation;
  // Background and border are kept as found, whatever their type; colourArray decides later
  // whether they are colours.
  pdf_obj* background = nullptr;
  pdf_obj* border = nullptr;
};

// Takes integers only: a real number such as 1.0 counts as absent.
std::optional<long long> integerIn(fz_context* ctx, pdf_obj* dictionary, pdf_obj* key) {
  pdf_obj* value = pdf_dict_get(ctx, dictionary, key);
  return pdf_is_int(ctx, value) ? std::optional<long long>(pdf_to_int64(ctx, value)) : std::nullopt;
}

pdf_obj* characteristics(fz_context* ctx, pdf_obj* d) {
  pdf_obj* mk = pdf_dict_get(ctx, d, PDF_NAME(MK));
  return pdf_is_dict(ctx, mk) ? mk : nullptr;
}

using KeyRead = void (*)(fz_context*, pdf_obj*, OwnKeys&);
// Each reader fills fields that no other reader touches, which lets ownKeys run them together or
// one at a time with the same result. The three /MK readers look the dictionary up separately so
// that a fault in one leaves the others usable.
constexpr KeyRead kKeyReads[] = {
    [](fz_context* ctx, pdf_obj* d, OwnKeys& k) { k.q = integerIn(ctx, d, PDF_NAME(Q)); },
    [](fz_context* ctx, pdf_obj* d, OwnKeys& k) {
      pdf_obj* da = pdf_dict_get(ctx, d, PDF_NAME(DA));
      if (pdf_is_string(ctx, da)) k.da = pdf_to_text_string(ctx, da);
    },
    [](fz_context* ctx, pdf_obj* d, OwnKeys& k) { k.flags = integerIn(ctx, d, PDF_NAME(Ff)); },
    [](fz_context* ctx, pdf_obj* d, OwnKeys& k) { k.maxLength = integerIn(ctx, d, PDF_NAME(MaxLen)); },
    [](fz_context* ctx, pdf_obj* d, OwnKeys& k) {
      if (pdf_obj* mk = characteristics(ctx, d)) {
        // Set before /R is read: if that read faults, the colours are still used, as
        // readCharacteristics ignores them without this flag.
        k.characteristics = true;
        k.rotation = integerIn(ctx, mk, PDF_NAME(R));
      }
    },
    [](fz_context* ctx, pdf_obj* d, OwnKeys& k) {
      if (pdf_obj* mk = characteristics(ctx, d)) k.background = pdf_dict_get(ctx, mk, PDF_NAME(BG));
    },
    [](fz_context* ctx, pdf_obj* d, OwnKeys& k) {
      if (pdf_obj* mk = characteristics(ctx, d)) k.border = pdf_dict_get(ctx, mk, PDF_NAME(BC));
    },
};

// In one guarded read, as every widget of a form is read; after a fault each entry alone, so that a damaged
// entry costs only itself.
OwnKeys ownKeys(pdf_obj* d) {
  OwnKeys keys;
  try {
    mupdf::guarded([&](fz_context* ctx) {
      for (const KeyRead read : kKeyReads) read(ctx, d, keys);
    });
    return keys;
  } catch (const mupdf::Error&) {
  }
  // Starts empty, so nothing from the interrupted pass is carried over.
  OwnKeys alone;
  for (const KeyRead read : kKeyReads) {
    try {
      mupdf::guarded([&](fz_context* ctx) { read(ctx, d, alone); });
    } catch (const mupdf::Error&) {
    }
  }
  return alone;
}

// Comb counts only without multiline and password: flags of 16777216 (1 << 24) turn it on,
// 16781312 (with 1 << 12 added) turn it off. A /MaxLen of zero or less is ignored, and a larger
// one is capped before it is narrowed to int.
void readFieldFlags(Appearance& a, const OwnKeys& k) {
  if (k.flags) a.comb = (*k.flags & kCombFlag) && !(*k.flags & kMultilineFlag) && !(*k.flags & kPasswordFlag);
  if (k.maxLength && *k.maxLength > 0) a.maxLength = int(std::min<long long>(*k.maxLength, INT32_MAX));
}

void readCharacteristics(Appearance& a, const OwnKeys& k) {
  if (!k.characteristics) return;
  if (k.rotation) {
    // The remainder keeps the sign of the dividend, hence the correction below: -90 stays -90 and
    // becomes 270, while 450 becomes 90. An angle that is no quarter turn, such as 45, ends as 0.
    long long degrees = *k.rotation % 360;
    if (degrees < 0) degrees += 360;
    a.rotation = degrees == 90 || degrees == 180 || degrees == 270 ? int(degrees) : 0;
  }
  if (const auto bg = colourArray(k.background)) {
    a.backgroundRed = bg->red;
    a.backgroundGreen = bg->green;
    a.backgroundBlue = bg->blue;
  }
  if (const auto bc = colourArray(k.border)) {
    a.borderRed = bc->red;
    a.borderGreen = bc->green;
    a.borderBlue = bc->blue;
  }
}

// Accepts a name or a string under either key; a /BaseFont of another type falls through to
// /FontName.
std::optional<QString> fontNameIn(pdf_obj* fontDictionary) {
  for (pdf_obj* key : {PDF_NAME(BaseFont), PDF_NAME(FontName)}) {
    pdf_obj* value = po::get(fontDictionary, key);
    if (const auto name = po::name(value)) return QString::fromLatin1(name->data(), qsizetype(name->size()));
    if (const auto text = po::textString(value)) return text;
  }
  return std::nullopt;
}

// Depth-first search for one resource name, starting at one dictionary. The visited list lives as
// long as the object, so a second search with the same object would skip what the first one
// passed; callers make a new one for each start.
class ResourceSearch {
 public:
  explicit ResourceSearch(const QString& resourceName) : key_(resourceName.toLatin1().toStdString()) {}

  std::optional<QString> in(pdf_obj* d, int depth) {
    if (depth > core::limits::kMaxTreeDepth) return std::nullopt;
    const std::optional<Node> node = read(d);
    // Stops at a dictionary already passed, which ends loops such as /Resources pointing back to
    // its owner; the depth limit bounds the recursion besides.
    if (!node || !firstVisit(d)) return std::nullopt;
    for (pdf_obj* resources : {node->dr, node->resources})
      if (resources)
        if (auto found = in(resources, depth + 1)) return found;
    if (node->font)
      if (auto found = fontNameIn(node->font)) return found;
    // Tried last, so a font in the dictionary's own /DR, /Resources or /Font wins over one known
    // only to its appearance stream.
    if (node->streamResources) return in(node->streamResources, depth + 1);
    return std::nullopt;
  }

 private:
  // What the search looks at in one dictionary, each entry only when it has the type the search wants.
  struct Node {
    pdf_obj* dr = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* font = nullptr;
    pdf_obj* streamResources = nullptr;
  };

  // Every form widget is searched, so a dictionary is read in one guarded call; after a fault each entry
  // is read alone, so that a damaged entry costs only itself.
  std::optional<Node> read(pdf_obj* d) const {
    try {
      return mupdf::guarded([&](fz_context* ctx) -> std::optional<Node> {
        if (!pdf_is_dict(ctx, d)) return std::nullopt;
        // Resolved once here, as the search and the font's name read them again.
        auto dictionary = [&](pdf_obj* o) {
          o = pdf_resolve_indirect(ctx, o);
          return pdf_is_dict(ctx, o) ? o : nullptr;
        };
        Node n;
        n.dr = dictionary(pdf_dict_get(ctx, d, PDF_NAME(DR)));
        n.resources = dictionary(pdf_dict_get(ctx, d, PDF_NAME(Resources)));
        if (pdf_obj* fonts = dictionary(pdf_dict_get(ctx, d, PDF_NAME(Font))))
          n.font = dictionary(pdf_dict_gets(ctx, fonts, key_.c_str()));
        if (pdf_obj* ap = dictionary(pdf_dict_get(ctx, d, PDF_NAME(AP)))) {
          pdf_obj* normal = pdf_dict_get(ctx, ap, PDF_NAME(N));
          // Here /N is followed only when it is a stream itself, not when it is a dictionary of
          // states.
          if (pdf_is_stream(ctx, normal)) n.streamResources = dictionary(pdf_dict_get(ctx, normal, PDF_NAME(Resources)));
        }
        return n;
      });
    } catch (const mupdf::Error&) {
    }
    if (!po::isDictionary(d)) return std::nullopt;
    auto dictionary = [](pdf_obj* o) { return po::isDictionary(o) ? o : nullptr; };
    Node n;
    n.dr = dictionary(po::get(d, PDF_NAME(DR)));
    n.resources = dictionary(po::get(d, PDF_NAME(Resources)));
    if (pdf_obj* fonts = dictionary(po::get(d, PDF_NAME(Font)))) n.font = dictionary(po::get(fonts, key_.c_str()));
    if (pdf_obj* stream = AppearanceReplay::normalAppearanceStream(d))
      n.streamResources = dictionary(po::get(stream, PDF_NAME(Resources)));
    return n;
  }

  // A widget's search passes two or three dictionaries: a short list holds them, a set only the rest of a
  // long search.
  bool firstVisit(pdf_obj* d) {
    // Only the first nearCount_ slots are in use. The ninth distinct dictionary is the first to go
    // into the set.
    const auto near = near_.begin() + nearCount_;
    if (std::find(near_.begin(), near, d) != near || far_.count(d)) return false;
    if (nearCount_ < near_.size())
      near_[nearCount_++] = d;
    else
      far_.insert(d);
    return true;
  }

  std::string key_;
  std::array<pdf_obj*, 8> near_{};
  std::size_t nearCount_ = 0;
  std::set<pdf_obj*> far_;
};

}  // namespace

std::optional<Rgb> colourArray(pdf_obj* array) {
  // One guarded read for the lot: numbers as po::number reads them, and only for the sizes a colour has.
  struct Read {
    int count;
    double values[4];
  };
  const Read read = [&] {
    try {
      return mupdf::guarded([&](fz_context* ctx) {
        Read r{0, {}};
        if (!pdf_is_array(ctx, array)) return r;
        const int n = pdf_array_len(ctx, array);
        // Also keeps the index below within the four values. An empty array ends here as no
        // colour.
        if (n != 1 && n != 3 && n != 4) return r;
        for (int i = 0; i < n; ++i) {
          pdf_obj* item = pdf_array_get(ctx, array, i);
          if (pdf_is_int(ctx, item))
            r.values[i] = double(pdf_to_int64(ctx, item));
          else if (pdf_is_real(ctx, item))
            r.values[i] = double(pdf_to_real(ctx, item));
          else
            return r;
        }
        // Set last: a return on a non-numeric item leaves the count 0, so a half-read array is
        // never taken for a colour.
        r.count = n;
        return r;
      });
    } catch (const mupdf::Error&) {
      return Read{0, {}};
    }
  }();
  const double* c = read.values;
  switch (read.count) {
    case 1: return Rgb{c[0], c[0], c[0]};
    case 3: return Rgb{c[0], c[1], c[2]};
    // Each ink and black darken in turn: (0, 1, 1, 0) gives red (1, 0, 0), and (0, 0, 0, 0.5)
    // gives grey 0.5. Values are not clamped to 0..1.
    case 4: return Rgb{(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])};
    default: return std::nullopt;
  }
}

// A missing stream or unreadable data gives nothing, while a missing box or matrix only falls back
// to its default.
std::optional<StreamGeometry> streamGeometry(pdf_obj* annotation) {
  pdf_obj* stream = AppearanceReplay::normalAppearanceStream(annotation);
  if (!stream) return std::nullopt;
  auto data = po::streamData(stream);
  if (!data) return std::nullopt;
  return StreamGeometry{std::move(*data), AppearanceReplay::rectValue(stream, PDF_NAME(BBox)).value_or(gfx::Rect{0, 0, 1, 1}),
                        AppearanceReplay::matrixValue(stream).value_or(gfx::Affine::identity())};
}

// The box does not move the point; only its width and height are tested.
std::optional<gfx::Point> firstRunOrigin(core::ByteView text, const gfx::Affine& matrix, const gfx::Rect& box) {
  if (!std::isfinite(box.width) || !std::isfinite(box.height)) return std::nullopt;
  const auto origin = AppearanceReplay::firstRunOrigin(text);
  if (!origin) return std::nullopt;
  const gfx::Point p = matrix.apply(*origin);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

// With a transformed box from y = 10 to 30 and the baseline at 15, the result is (15 - 10) / 20 =
// 0.25. It is not clamped, so a baseline below the box gives a negative fraction.
std::optional<double> baselineFraction(const StreamGeometry& g) {
  const auto origin = firstRunOrigin(g.text, g.matrix, g.bbox);
  const gfx::Rect box = g.matrix.apply(g.bbox);
  // Written as a negation so that a NaN height is refused too.
  if (!origin || !(box.height > 1)) return std::nullopt;
  const double fraction = (origin->y - box.minY()) / box.height;
  if (!std::isfinite(fraction)) return std::nullopt;
  return fraction;
}

Appearance ownEntries(pdf_obj* d) { return ownEntries(d, nullptr); }

// A null `known` means the stream is read here when needed; a pointer to an empty optional means
// it was looked for and there is none.
Appearance ownEntries(pdf_obj* d, const std::optional<StreamGeometry>* known) {
  Appearance a;
  const OwnKeys keys = ownKeys(d);
  if (keys.q) a.alignment = alignmentFromInteger(*keys.q);
  if (keys.da) a.overlay(parseDefaultAppearance(QString::fromUtf8(keys.da)));
  std::optional<Appearance> streamReading;
  // Parses the stream on first use and at most once, so a /DA that gives both size and name spares
  // the work.
  auto stream = [&]() -> const Appearance& {
    if (!streamReading) {
      const std::optional<StreamGeometry> read = known ? std::nullopt : streamGeometry(d);
      const std::optional<StreamGeometry>& g = known ? *known : read;
      streamReading = parseDefaultAppearance(g ? latin1(g->text) : QString());
    }
    return *streamReading;
  };
  // Size and name are filled in separately: a /DA with a font but no size keeps its font and takes
  // the stream's size.
  if (!a.size && stream().size) a.size = stream().size;
  // Without a stream the parser is given empty text; this test keeps any name from that reading
  // out of the result.
  const bool hasStream = known ? known->has_value() : AppearanceReplay::normalAppearanceStream(d) != nullptr;
  if (!a.name && hasStream && stream().name) a.name = stream().name;
  readFieldFlags(a, keys);
  readCharacteristics(a, keys);
  return a;
}

namespace {

// Takes a chain already built, so that fieldDictionaryAppearance does not walk the parents twice.
// The first dictionary that leads to a name ends the search.
std::optional<QString> resolveFontResource(const QString& resourceName, const std::vector<pdf_obj*>& chain,
                                           pdf_obj* catalog) {
  for (pdf_obj* d : chain) {
    if (auto found = ResourceSearch(resourceName).in(d, 0)) return found;
  }
  if (pdf_obj* form = acroForm(catalog)) return ResourceSearch(resourceName).in(form, 0);
  return std::nullopt;
}

}  // namespace

std::optional<QString> resolveFontResource(const QString& resourceName, pdf_obj* dictionary, pdf_obj* catalog) {
  return resolveFontResource(resourceName, fieldChain(dictionary), catalog);
}

Appearance formDefaultsAppearance(pdf_obj* catalog) {
  pdf_obj* form = acroForm(catalog);
  return form ? ownEntries(form) : Appearance();
}

Appearance fieldDictionaryAppearance(pdf_obj* dictionary, pdf_obj* catalog) {
  return fieldDictionaryAppearance(dictionary, catalog, formDefaultsAppearance(catalog));
}

Appearance fieldDictionaryAppearance(pdf_obj* dictionary, pdf_obj* catalog, const Appearance& formDefaults) {
  Appearance a;
  a.overlay(formDefaults);
  const std::vector<pdf_obj*> chain = fieldChain(dictionary);
  // The dictionary's own stream is read once, for its font operator and its baseline.
  const std::optional<StreamGeometry> own = streamGeometry(dictionary);
  // Runs from the farthest ancestor to the dictionary, so nearer entries are laid over farther
  // ones. Reversing it would let a parent override its child.
  for (auto d = chain.rbegin(); d != chain.rend(); ++d) a.overlay(*d == dictionary ? ownEntries(*d, &own) : ownEntries(*d));
  // Taken from the dictionary's own stream alone, as a parent's baseline says nothing about this
  // box.
  if (own) a.baselineFraction = baselineFraction(*own);
  if (a.name) {
    // The lookup needs the resource name exactly as written, so normalising comes after it. A name
    // that resolves to nothing is kept and normalised as it is.
    if (auto resolved = resolveFontResource(*a.name, chain, catalog)) a.name = *resolved;
    a.name = QString::fromStdString(normalizedFontName(a.name->toStdString()));
  }
  return a;
}

}  // namespace forms::DocumentFont
