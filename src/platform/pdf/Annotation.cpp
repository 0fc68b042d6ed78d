/*
 * Keeps a PDF annotation's state in its PDF dictionary: getters decode entries on each call, and
 * setters write the entry first and then, when it affects the look, rebuild the appearance from
 * what was written. Without a page a rebuild is just marked as pending; on a page it is done at
 * once, by this program's own drawing where there is one and otherwise by MuPDF. Ink and quad
 * points are absolute in the file but relative to the lower left corner of /Rect for callers, so
 * /Rect is their shared origin. MuPDF calls run inside guarded, and C++ values that need memory
 * are mostly built outside it, because MuPDF errors jump past destructors.
 */
#include "platform/pdf/Annotation.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/core/InputLimits.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageRun.h"
#include "platform/pdf/AnnotationAppearance.h"
#include "platform/pdf/AppearanceStream.h"
#include "platform/pdf/DefaultAppearance.h"
#include "platform/pdf/FontNames.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace pdf {

namespace {

// Values of the bits in /F, which PDF numbers from 1: Hidden is bit 2, so its value is 1 << 1 = 2,
// and NoRotate is bit 5, so 1 << 4 = 16.
constexpr int kHiddenFlag = 2;
constexpr int kPrintFlag = 4;
constexpr int kNoZoomFlag = 8;
constexpr int kNoRotateFlag = 16;
// Ends a climb through parent dictionaries even when a damaged file makes them loop; it also sizes
// the fixed array in font().
constexpr int kMaxParents = core::limits::kMaxTreeDepth;

// Callers may write a key as "Contents" or "/Contents". A key of slashes alone becomes empty,
// which setValue ignores. The result is a std::string because the MuPDF calls need a terminated C
// string and a string_view need not end in one.
std::string keyWithoutSlash(std::string_view key) {
  while (!key.empty() && key.front() == '/') key.remove_prefix(1);
  return std::string(key);
}

// Entries whose change leaves the look of the annotation as it was.
bool changesAppearance(std::string_view key) {
  // AP has to be listed: otherwise setting an appearance through setValue would at once rebuild it
  // and replace the one just written. Keys are compared without their slash.
  static constexpr std::array<std::string_view, 8> kNotDrawn{"NM", "F", "M", "P", "AP", "Popup", "T", "CreationDate"};
  return std::find(kNotDrawn.begin(), kNotDrawn.end(), key) == kNotDrawn.end();
}

// Tells a missing entry from an empty one: no value when the key is absent or not a string, an
// empty string when the file has one. The text is borrowed from the PDF object, so it is copied
// before anything can change the dictionary.
std::optional<std::string> textOf(pdf_obj* dict, pdf_obj* key) {
  const char* text = mupdf::guarded([&](fz_context* ctx) -> const char* {
    pdf_obj* value = pdf_dict_get(ctx, dict, key);
    return pdf_is_string(ctx, value) ? pdf_to_text_string(ctx, value) : nullptr;
  });
  if (!text) return std::nullopt;
  return std::string(text);
}

}  // namespace

Annotation::Annotation(mupdf::DocumentRef owner, mupdf::PdfObjRef object)
    : owner_(std::move(owner)), object_(std::move(object)) {}

Annotation::~Annotation() {
  // The dictionary reference must go before the document that may own it.
  object_.reset();
  owner_.reset();
}

// The dictionary belongs to no document yet, so the owner stays empty until attach gives one. A
// Text annotation gets flags 4 | 8 | 16 = 28, any other subtype 4.
std::shared_ptr<Annotation> Annotation::create(std::string_view subtype, const gfx::Rect& bounds) {
  const std::string type = keyWithoutSlash(subtype);
  const fz_rect rect = gfx::toFz(bounds);
  // Note icons keep their size and stay upright on turned pages, as readers show notes anyway (poppler
  // does so whatever the flags say); with the flags set every reader puts them in the same place.
  const int flags = type == "Text" ? kPrintFlag | kNoZoomFlag | kNoRotateFlag : kPrintFlag;
  auto dict = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* d = pdf_new_dict(ctx, nullptr, 8);
    fz_try(ctx) {
      pdf_dict_put(ctx, d, PDF_NAME(Type), PDF_NAME(Annot));
      pdf_dict_put_name(ctx, d, PDF_NAME(Subtype), type.c_str());
      pdf_dict_put_rect(ctx, d, PDF_NAME(Rect), rect);
      pdf_dict_put_int(ctx, d, PDF_NAME(F), flags);
    }
    // The dictionary has no other holder until it is returned and adopted, so a failed put has to
    // drop it here.
    fz_catch(ctx) {
      pdf_drop_obj(ctx, d);
      fz_rethrow(ctx);
    }
    return d;
  }));
  return forDictionary({}, std::move(dict));
}

// The C++ class is settled here from /Subtype, for new dictionaries as well as those read from a
// file; creating through this function is what makes a created "Widget" a Widget object.
std::shared_ptr<Annotation> Annotation::forDictionary(mupdf::DocumentRef owner, mupdf::PdfObjRef object) {
  pdf_obj* o = object.get();
  const bool widget = mupdf::guarded([&](fz_context* ctx) {
    return pdf_name_eq(ctx, pdf_dict_get(ctx, o, PDF_NAME(Subtype)), PDF_NAME(Widget)) != 0;
  });
  if (widget) return std::shared_ptr<Annotation>(new Widget(std::move(owner), std::move(object)));
  return std::shared_ptr<Annotation>(new Annotation(std::move(owner), std::move(object)));
}

// --- identity and place ---

std::string Annotation::type() const {
  // An absent /Subtype, or one that is not a name, gives an empty string. The borrowed name is
  // copied into the returned string.
  const char* name = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* subtype = pdf_dict_get(ctx, dictionary(ctx), PDF_NAME(Subtype));
    return pdf_is_name(ctx, subtype) ? pdf_to_name(ctx, subtype) : "";
  });
  return name;
}

pdf_obj* Annotation::object() const {
  return mupdf::guarded([&](fz_context* ctx) { return dictionary(ctx); });
}

// Zero means there is no number to refer to: the annotation is on no page, or its dictionary is
// written directly into another object. No usable PDF object has number 0, so the two cannot be
// confused.
int Annotation::objectNumber() const {
  if (page_.expired()) return 0;
  pdf_obj* o = object_.get();
  return mupdf::guarded([&](fz_context* ctx) { return pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : 0; });
}

// Null for an annotation that has no owner yet, so callers that look into the trailer test it
// first.
pdf_document* Annotation::ownerDocument() const {
  fz_document* doc = owner_.get();
  if (!doc) return nullptr;
  return mupdf::guarded([&](fz_context* ctx) { return pdf_document_from_fz_document(ctx, doc); });
}

// Finds MuPDF's own annotation for this dictionary on the loaded page. The result is borrowed from
// that page, so a caller has to keep the page alive while using it; null when there is no page or
// MuPDF lists no such annotation.
pdf_annot* Annotation::liveAnnotation() const {
  auto page = page_.lock();
  if (!page) return nullptr;
  pdf_page* live = page->livePage();
  if (!live) return nullptr;
  pdf_obj* mine = object_.get();
  return mupdf::guarded([&](fz_context* ctx) -> pdf_annot* {
    // Two separate reference objects can name the same PDF object, so equal numbers count as a
    // match as well as equal pointers. A direct dictionary has number 0 here and can match by
    // pointer alone.
    const int number = pdf_is_indirect(ctx, mine) ? pdf_to_num(ctx, mine) : 0;
    auto same = [&](pdf_annot* a) {
      pdf_obj* theirs = pdf_annot_obj(ctx, a);
      return theirs == mine || (number > 0 && pdf_is_indirect(ctx, theirs) && pdf_to_num(ctx, theirs) == number);
    };
    for (pdf_annot* a = pdf_first_annot(ctx, live); a; a = pdf_next_annot(ctx, a))
      if (same(a)) return a;
    // MuPDF keeps form widgets in a list apart from the other annotations, so both have to be
    // searched.
    for (pdf_annot* a = pdf_first_widget(ctx, live); a; a = pdf_next_widget(ctx, a))
      if (same(a)) return a;
    return nullptr;
  });
}

mupdf::DisplayListRef Annotation::recordAppearance() const {
  // Locked for the whole function: the live annotation found next is borrowed from this page.
  const auto page = page_.lock();
  pdf_annot* live = liveAnnotation();
  if (!page || !live) return {};
  // MuPDF draws an annotation without an appearance of its own from one it makes aside from the file, and
  // throws those away at the next edit of the document: make it again, still aside from the file.
  if (!hasAppearance()) mupdf::guarded([&](fz_context* ctx) { pdf_update_annot(ctx, live); });
  // MuPDF runs annotations in its own page space; the inverse of the page transform undoes that.
  return mupdf::recordPagePart(page->livePage(), live, gfx::toFz(page->pageToUser()),
                               gfx::toFz(page->bounds(Box::media)));
}

// The old dictionary reference is replaced before the old owner is let go, the same order as in
// the destructor. The appearance is not rebuilt here, and a pending mark stays set.
void Annotation::attach(const std::shared_ptr<Page>& page, mupdf::DocumentRef owner, mupdf::PdfObjRef object) {
  object_ = std::move(object);
  owner_ = std::move(owner);
  page_ = page;
}

// Gives the annotation a dictionary of its own, so later edits no longer reach the one in the
// file. The owner is kept, since references nested in the copy, such as the appearance stream,
// still lead into that document.
void Annotation::detach() {
  // A deep copy does not follow references, so copying an indirect object_ as it is would give
  // back the same reference; it is resolved to the dictionary first.
  pdf_obj* o = object_.get();
  object_ = mupdf::PdfObjRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, o)); }));
  page_.reset();
}

// Looks for the normal appearance, /AP /N, alone; rollover or down appearances without it do not
// count.
bool Annotation::hasAppearance() const {
  return mupdf::guarded([&](fz_context* ctx) {
    return pdf_dict_getl(ctx, dictionary(ctx), PDF_NAME(AP), PDF_NAME(N), nullptr) != nullptr;
  });
}

void Annotation::refreshAppearance() {
  if (page_.expired()) {
    appearanceStale_ = true;
    return;
  }
  // An appearance drawn by this program is written into the file and takes precedence; MuPDF's
  // generated one is the fallback for annotations appearanceFor gives nothing for.
  pdf_document* doc = ownerDocument();
  if (auto form = appearanceFor(*this, doc)) {
    pdf_obj* dict = object();
    setNormalAppearance(doc, dict, *form);
  } else if (pdf_annot* live = liveAnnotation()) {
    // The request comes first because pdf_update_annot by itself may find nothing to do and keep
    // the old appearance.
    mupdf::guarded([&](fz_context* ctx) {
      pdf_annot_request_resynthesis(ctx, live);
      pdf_update_annot(ctx, live);
    });
  }
  appearanceStale_ = false;
}

// Setters call this after their write, never before, because the appearance is built from the
// entries in the dictionary.
void Annotation::appearanceChanged() { refreshAppearance(); }

// --- geometry ---

gfx::Rect Annotation::bounds() const {
  // MuPDF puts the corners in order whatever order the file has, so x0, y0 is the lower left
  // corner that the ink and quad methods use as origin.
  return gfx::fromFz(
      mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_rect(ctx, dictionary(ctx), PDF_NAME(Rect)); }));
}

// Writes /Rect alone: points stay where they are and nothing is redrawn, which setBounds adds.
void Annotation::writeRect(fz_rect rect) {
  mupdf::guarded([&](fz_context* ctx) { pdf_dict_put_rect(ctx, dictionary(ctx), PDF_NAME(Rect), rect); });
}

// Moves the points with the rectangle but does not scale them. Going from lower left (10, 20) to
// (40, 15) shifts by (30, -5): an ink point at (12, 25) goes to (42, 20), and inkPaths gives (2,
// 5) for it both before and after.
void Annotation::setBounds(const gfx::Rect& newBounds) {
  // Read before writeRect replaces it, or the shift would come out as zero.
  const fz_rect old = gfx::toFz(bounds());
  const fz_rect rect = gfx::toFz(newBounds);
  writeRect(rect);
  translateGeometry(rect.x0 - old.x0, rect.y0 - old.y0);
  appearanceChanged();
}

// Reads in two steps so that the vector is allocated between the guarded calls, not inside one. A
// missing entry or one that is not an array gives an empty vector, and an element that is not a
// number reads as 0.
std::vector<float> Annotation::numbers(pdf_obj* key) const {
  const int count = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* array = pdf_dict_get(ctx, dictionary(ctx), key);
    return pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0;
  });
  std::vector<float> values(count);
  float* out = values.data();
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* array = pdf_dict_get(ctx, dictionary(ctx), key);
    for (int i = 0; i < count; ++i) out[i] = pdf_array_get_real(ctx, array, i);
  });
  return values;
}

// Shifts absolute coordinates in place, /QuadPoints as one flat array and /InkList stroke by
// stroke. It does not redraw; setBounds does that once afterwards.
void Annotation::translateGeometry(float dx, float dy) {
  if (dx == 0 && dy == 0) return;
  mupdf::guarded([&](fz_context* ctx) {
    auto shift = [&](pdf_obj* array) {
      const int n = pdf_array_len(ctx, array);
      for (int i = 0; i < n; ++i) {
        // Coordinates alternate x, y, so odd positions take dy. The put takes over the reference
        // to the new number, so nothing is left to drop.
        pdf_array_put_drop(ctx, array, i, pdf_new_real(ctx, pdf_array_get_real(ctx, array, i) + (i % 2 ? dy : dx)));
      }
    };
    pdf_obj* dict = dictionary(ctx);
    pdf_obj* quads = pdf_dict_get(ctx, dict, PDF_NAME(QuadPoints));
    if (pdf_is_array(ctx, quads)) shift(quads);
    pdf_obj* ink = pdf_dict_get(ctx, dict, PDF_NAME(InkList));
    const int strokes = pdf_is_array(ctx, ink) ? pdf_array_len(ctx, ink) : 0;
    for (int i = 0; i < strokes; ++i) shift(pdf_array_get(ctx, ink, i));
  });
}

// Strokes are sized one at a time outside guarded and then filled inside it, as in numbers().
std::vector<InkPath> Annotation::inkPaths() const {
  const fz_rect origin = gfx::toFz(bounds());
  const int strokes = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* ink = pdf_dict_get(ctx, dictionary(ctx), PDF_NAME(InkList));
    return pdf_is_array(ctx, ink) ? pdf_array_len(ctx, ink) : 0;
  });
  std::vector<InkPath> paths(strokes);
  for (int s = 0; s < strokes; ++s) {
    // Halving drops an unpaired last number: a stroke of 7 numbers gives 3 points.
    const int count = mupdf::guarded([&](fz_context* ctx) {
      return pdf_array_len(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, dictionary(ctx), PDF_NAME(InkList)), s)) / 2;
    });
    paths[s].resize(count);
    gfx::Point* out = paths[s].data();
    mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* stroke = pdf_array_get(ctx, pdf_dict_get(ctx, dictionary(ctx), PDF_NAME(InkList)), s);
      for (int i = 0; i < count; ++i) {
        out[i] = gfx::fromFz(fz_make_point(pdf_array_get_real(ctx, stroke, 2 * i) - origin.x0,
                                           pdf_array_get_real(ctx, stroke, 2 * i + 1) - origin.y0));
      }
    });
  }
  return paths;
}

// The inverse of inkPaths: the current origin is added to each point. Because setBounds shifts
// stored points, setting the bounds before or after the paths puts them in the same place. /Rect
// is not adjusted to enclose the points.
void Annotation::setInkPaths(const std::vector<InkPath>& paths) {
  const fz_rect origin = gfx::toFz(bounds());
  const int strokes = static_cast<int>(paths.size());
  mupdf::guarded([&](fz_context* ctx) {
    // Puts a new array in place of any existing list, so earlier strokes do not remain.
    pdf_obj* ink = pdf_dict_put_array(ctx, dictionary(ctx), PDF_NAME(InkList), strokes);
    for (int s = 0; s < strokes; ++s) {
      const gfx::Point* points = paths[s].data();
      const int count = static_cast<int>(paths[s].size());
      pdf_obj* stroke = pdf_array_push_array(ctx, ink, 2 * count);
      for (int i = 0; i < count; ++i) {
        const fz_point p = gfx::toFz(points[i]);
        pdf_array_push_real(ctx, stroke, p.x + origin.x0);
        pdf_array_push_real(ctx, stroke, p.y + origin.y0);
      }
    }
  });
  appearanceChanged();
}

// Goes through the full list so the new stroke gets the same origin handling as the others; the
// appearance is rebuilt once, by setInkPaths.
void Annotation::addInkPath(const InkPath& path) {
  auto paths = inkPaths();
  paths.push_back(path);
  setInkPaths(paths);
}

std::vector<gfx::Quad> Annotation::quadPoints() const {
  const fz_rect origin = gfx::toFz(bounds());
  const std::vector<float> v = numbers(PDF_NAME(QuadPoints));
  std::vector<gfx::Quad> quads;
  // Takes whole groups of 8 numbers and ignores a remainder: 20 numbers give two quads, from
  // positions 0 and 8, and the last 4 are left out.
  for (std::size_t i = 0; i + 8 <= v.size(); i += 8) {
    auto at = [&](std::size_t k) { return fz_point{v[i + k] - origin.x0, v[i + k + 1] - origin.y0}; };
    // The file's points are taken as upper left, upper right, lower left, lower right, the order
    // of fz_quad's fields. For the second quad i is 8, so at(2) reads positions 10 and 11.
    quads.push_back(gfx::fromFz(fz_quad{at(0), at(2), at(4), at(6)}));
  }
  return quads;
}

void Annotation::setQuadPoints(const std::vector<gfx::Quad>& quads) {
  const fz_rect origin = gfx::toFz(bounds());
  const int count = static_cast<int>(quads.size());
  const gfx::Quad* q = quads.data();
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* array = pdf_dict_put_array(ctx, dictionary(ctx), PDF_NAME(QuadPoints), 8 * count);
    for (int i = 0; i < count; ++i) {
      const fz_quad quad = gfx::toFz(q[i]);
      // This order must stay the one quadPoints reads, or a quad would come back with its corners
      // swapped.
      for (fz_point p : {quad.ul, quad.ur, quad.ll, quad.lr}) {
        pdf_array_push_real(ctx, array, p.x + origin.x0);
        pdf_array_push_real(ctx, array, p.y + origin.y0);
      }
    }
  });
  appearanceChanged();
}

// --- text and flags ---

std::optional<std::string> Annotation::contents() const { return textOf(object(), PDF_NAME(Contents)); }

// Redraws as well, since some annotations show this text on the page.
void Annotation::setContents(std::string_view text) {
  const std::string value(text);
  mupdf::guarded(
      [&](fz_context* ctx) { pdf_dict_put_text_string(ctx, dictionary(ctx), PDF_NAME(Contents), value.c_str()); });
  appearanceChanged();
}

std::optional<std::string> Annotation::name() const {
  const char* text = mupdf::guarded([&](fz_context* ctx) -> const char* {
    pdf_obj* value = pdf_dict_gets(ctx, dictionary(ctx), "NM");
    return pdf_is_string(ctx, value) ? pdf_to_text_string(ctx, value) : nullptr;
  });
  if (!text) return std::nullopt;
  return std::string(text);
}

// No redraw, in line with NM being among the keys changesAppearance leaves out. The put takes over
// the new string object.
void Annotation::setName(std::string_view name) {
  const std::string value(name);
  mupdf::guarded([&](fz_context* ctx) {
    pdf_dict_puts_drop(ctx, dictionary(ctx), "NM", pdf_new_text_string(ctx, value.c_str()));
  });
}

// A missing /F reads as 0, so such an annotation is displayed, while shouldPrint answers false for
// it.
bool Annotation::shouldDisplay() const {
  return mupdf::guarded(
      [&](fz_context* ctx) { return (pdf_dict_get_int(ctx, dictionary(ctx), PDF_NAME(F)) & kHiddenFlag) == 0; });
}

// Changes the one bit and keeps the others: hiding a note with flags 28 gives 30, and showing it
// again gives 28. The appearance stays as it is.
void Annotation::setShouldDisplay(bool display) {
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = dictionary(ctx);
    const int flags = pdf_dict_get_int(ctx, dict, PDF_NAME(F));
    pdf_dict_put_int(ctx, dict, PDF_NAME(F), display ? flags & ~kHiddenFlag : flags | kHiddenFlag);
  });
}

bool Annotation::shouldPrint() const {
  return mupdf::guarded(
      [&](fz_context* ctx) { return (pdf_dict_get_int(ctx, dictionary(ctx), PDF_NAME(F)) & kPrintFlag) != 0; });
}

void Annotation::setShouldPrint(bool print) {
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = dictionary(ctx);
    const int flags = pdf_dict_get_int(ctx, dict, PDF_NAME(F));
    pdf_dict_put_int(ctx, dict, PDF_NAME(F), print ? flags | kPrintFlag : flags & ~kPrintFlag);
  });
}

// No value when the file names no icon; a default icon is left for the caller to choose.
std::optional<std::string> Annotation::iconName() const {
  const char* icon = mupdf::guarded([&](fz_context* ctx) -> const char* {
    pdf_obj* value = pdf_dict_get(ctx, dictionary(ctx), PDF_NAME(Name));
    return pdf_is_name(ctx, value) ? pdf_to_name(ctx, value) : nullptr;
  });
  if (!icon) return std::nullopt;
  return std::string(icon);
}

void Annotation::setIconName(std::string_view icon) {
  const std::string value(icon);
  mupdf::guarded([&](fz_context* ctx) { pdf_dict_put_name(ctx, dictionary(ctx), PDF_NAME(Name), value.c_str()); });
  appearanceChanged();
}

// --- colours and border ---

std::optional<gfx::Rgba> Annotation::color() const {
  // The length of /C tells the colour space: 1 number is grey, 3 are RGB, 4 are CMYK. An empty
  // array, which PDF uses for no colour, gives no value, as any other length does.
  const std::vector<float> c = numbers(PDF_NAME(C));
  const float alpha = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* ca = pdf_dict_get(ctx, dictionary(ctx), PDF_NAME(CA));
    return pdf_is_number(ctx, ca) ? pdf_to_real(ctx, ca) : 1.f;
  });
  switch (c.size()) {
    case 1:
      return gfx::Rgba{c[0], c[0], c[0], alpha};
    case 3:
      return gfx::Rgba{c[0], c[1], c[2], alpha};
    case 4:
      // Each ink and black take away light in turn: (0, 0.5, 1, 0.2) gives red 1 * 0.8 = 0.8,
      // green 0.5 * 0.8 = 0.4 and blue 0.
      return gfx::Rgba{(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3]), alpha};
    default:
      return std::nullopt;
  }
}

// Stores RGB whatever colour space the file had before. Passing no colour removes the opacity too,
// so an old /CA cannot apply to a colour set later.
void Annotation::setColor(const std::optional<gfx::Rgba>& color) {
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = dictionary(ctx);
    if (!color) {
      pdf_dict_del(ctx, dict, PDF_NAME(C));
      pdf_dict_del(ctx, dict, PDF_NAME(CA));
      return;
    }
    pdf_obj* c = pdf_dict_put_array(ctx, dict, PDF_NAME(C), 3);
    pdf_array_push_real(ctx, c, color->r);
    pdf_array_push_real(ctx, c, color->g);
    pdf_array_push_real(ctx, c, color->b);
    // Full opacity is written by leaving /CA out, which color() reads back as 1.
    if (color->a < 1)
      pdf_dict_put_real(ctx, dict, PDF_NAME(CA), color->a);
    else
      pdf_dict_del(ctx, dict, PDF_NAME(CA));
  });
  appearanceChanged();
}

float Annotation::borderWidth() const {
  return mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = dictionary(ctx);
    // The border style dictionary wins over the older /Border array, whose third number is the
    // width: [0 0 2] gives 2. With neither, PDF's default of 1 applies. A missing /BS is harmless,
    // as MuPDF finds nothing in a null dictionary.
    pdf_obj* width = pdf_dict_get(ctx, pdf_dict_get(ctx, dict, PDF_NAME(BS)), PDF_NAME(W));
    if (pdf_is_number(ctx, width)) return pdf_to_real(ctx, width);
    pdf_obj* border = pdf_dict_get(ctx, dict, PDF_NAME(Border));
    if (pdf_array_len(ctx, border) >= 3) return pdf_array_get_real(ctx, border, 2);
    return 1.f;
  });
}

void Annotation::setBorderWidth(float width) {
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = dictionary(ctx);
    // An existing style dictionary is reused so that its other entries, such as a dash pattern,
    // survive.
    pdf_obj* style = pdf_dict_get(ctx, dict, PDF_NAME(BS));
    if (!pdf_is_dict(ctx, style)) style = pdf_dict_put_dict(ctx, dict, PDF_NAME(BS), 1);
    pdf_dict_put_real(ctx, style, PDF_NAME(W), width);
    // Removed so that a reader that looks at /Border does not find a width other than the one just
    // set.
    pdf_dict_del(ctx, dict, PDF_NAME(Border));
  });
  appearanceChanged();
}

// --- text look ---

pdf_obj* Annotation::inheritedEntry(fz_context* ctx, pdf_obj* key) const {
  // The nearest value wins. Without form inheritance the loop runs once, for the annotation
  // itself; with it, at most kMaxParents + 1 dictionaries are searched. Call inside guarded; the
  // value is borrowed.
  pdf_obj* dict = dictionary(ctx);
  for (int depth = 0; dict && depth <= (inheritsFormDefaults() ? kMaxParents : 0); ++depth) {
    if (pdf_obj* value = pdf_dict_get(ctx, dict, key)) return value;
    dict = parentOf(ctx, dict);
  }
  return nullptr;
}

// Searches the annotation, then its parents, then the form's own /DA in the catalogue; the last
// two apply to annotations that inherit form defaults.
std::optional<std::string> Annotation::defaultAppearanceText() const {
  pdf_document* doc = ownerDocument();
  const bool formDefaults = inheritsFormDefaults();
  const char* text = mupdf::guarded([&](fz_context* ctx) -> const char* {
    pdf_obj* da = inheritedEntry(ctx, PDF_NAME(DA));
    if (!da && formDefaults && doc)
      da = pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(AcroForm), PDF_NAME(DA), nullptr);
    return pdf_is_string(ctx, da) ? pdf_to_text_string(ctx, da) : nullptr;
  });
  if (!text) return std::nullopt;
  return std::string(text);
}

std::optional<AnnotationFont> Annotation::font() const {
  const auto text = defaultAppearanceText();
  if (!text) return std::nullopt;
  const DefaultAppearance da = parseDefaultAppearance(*text);
  if (da.fontResource.empty()) return std::nullopt;
  // Where a resource name is defined, nearest first: the annotation and its parents, the document's form,
  // then the resources of the annotation's own appearance.
  pdf_document* doc = ownerDocument();
  const bool formDefaults = inheritsFormDefaults();
  struct Found {
    // Room for the worst case: kMaxParents + 1 dictionaries from the climb, one from the form and
    // one from the appearance. A plain array lets it be filled inside guarded without allocating.
    pdf_obj* dictionaries[kMaxParents + 3];
    int count;
  };
  const Found found = mupdf::guarded([&](fz_context* ctx) {
    Found f{};
    pdf_obj* dict = dictionary(ctx);
    for (int depth = 0; dict && depth <= (formDefaults ? kMaxParents : 0); ++depth) {
      if (pdf_obj* dr = pdf_dict_get(ctx, dict, PDF_NAME(DR))) f.dictionaries[f.count++] = dr;
      dict = parentOf(ctx, dict);
    }
    if (doc) {
      // Stored even when null, as is the appearance's entry below, so the list can contain null
      // pointers.
      f.dictionaries[f.count++] =
          pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(AcroForm), PDF_NAME(DR), nullptr);
    }
    f.dictionaries[f.count++] =
        pdf_dict_getl(ctx, dictionary(ctx), PDF_NAME(AP), PDF_NAME(N), PDF_NAME(Resources), nullptr);
    return f;
  });
  const std::span<pdf_obj* const> resources(found.dictionaries, found.count);
  return AnnotationFont{fontNameForResource(da.fontResource, resources), da.fontSize};
}

// Keeps the colour in effect and writes /DA on the annotation itself, so a value that was
// inherited is overridden here and the parent stays unchanged. A font without a standard alias is
// written under its PostScript name. setValue does the redraw.
void Annotation::setFont(const AnnotationFont& font) {
  const auto text = defaultAppearanceText();
  const DefaultAppearance da = parseDefaultAppearance(text.value_or(""));
  const std::string resource = standardAliasForFont(font.postScriptName).value_or(font.postScriptName);
  setValue("DA", ObjectValue{formatDefaultAppearance(resource, font.size, da.color.value_or(gfx::Rgba{}))});
}

std::optional<gfx::Rgba> Annotation::fontColor() const {
  const auto text = defaultAppearanceText();
  if (!text) return std::nullopt;
  return parseDefaultAppearance(*text).color;
}

void Annotation::setFontColor(const gfx::Rgba& color) {
  // Supplies the size, and the font when /DA names none: without any /DA the result uses
  // Helvetica's alias at 12.
  const auto current = font().value_or(AnnotationFont{"Helvetica", 12});
  const auto text = defaultAppearanceText();
  const DefaultAppearance da = parseDefaultAppearance(text.value_or(""));
  // An existing resource name is kept as written, not replaced by the font's real name, because
  // the resource dictionaries are searched by that name.
  const std::string resource = da.fontResource.empty()
                                   ? standardAliasForFont(current.postScriptName).value_or(current.postScriptName)
                                   : da.fontResource;
  setValue("DA", ObjectValue{formatDefaultAppearance(resource, current.size, color)});
}

TextAlignment Annotation::alignment() const {
  pdf_document* doc = ownerDocument();
  const bool formDefaults = inheritsFormDefaults();
  // /Q is looked up along the same path as /DA. Missing or not an integer reads as 0, and a number
  // other than 1 or 2, say 3, ends up as left.
  const int q = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* value = inheritedEntry(ctx, PDF_NAME(Q));
    if (!value && formDefaults && doc)
      value = pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(AcroForm), PDF_NAME(Q), nullptr);
    return pdf_is_int(ctx, value) ? pdf_to_int(ctx, value) : 0;
  });
  return q == 1 ? TextAlignment::center : q == 2 ? TextAlignment::right : TextAlignment::left;
}

void Annotation::setAlignment(TextAlignment alignment) {
  // The enumerator's number is written as it is, so TextAlignment's values have to match what
  // alignment() reads: 1 for centre, 2 for right.
  setValue("Q", ObjectValue{static_cast<std::int64_t>(alignment)});
}

// --- raw entries ---

std::optional<ObjectValue> Annotation::value(std::string_view key) const {
  const std::string name = keyWithoutSlash(key);
  pdf_obj* found = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_gets(ctx, dictionary(ctx), name.c_str()); });
  if (!found) return std::nullopt;
  return readObjectValue(found);
}

// No value deletes the entry, and an empty key does nothing. A deletion redraws under the same
// condition as a write.
void Annotation::setValue(std::string_view key, const std::optional<ObjectValue>& newValue) {
  const std::string name = keyWithoutSlash(key);
  if (name.empty()) return;
  if (!newValue) {
    mupdf::guarded([&](fz_context* ctx) { pdf_dict_dels(ctx, dictionary(ctx), name.c_str()); });
  } else {
    pdf_obj* dict = object();
    // The new object is made for the document the dictionary is bound to, which can differ from
    // the owner: a dictionary fresh from create is bound to none.
    pdf_document* doc = mupdf::guarded([&](fz_context* ctx) { return pdf_get_bound_document(ctx, dict); });
    auto made = makeObject(doc, *newValue);
    // The dictionary takes its own reference, so `made` still drops its one at the end of the
    // scope.
    mupdf::guarded([&](fz_context* ctx) { pdf_dict_puts(ctx, dictionary(ctx), name.c_str(), made.get()); });
  }
  if (changesAppearance(name)) appearanceChanged();
}

// Decided by the /Subtype now in the dictionary, not by the C++ class of the object.
bool isWidget(const Annotation& annotation) { return annotation.type() == "Widget"; }

}  // namespace pdf
